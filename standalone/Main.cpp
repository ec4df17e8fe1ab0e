// The standalone program's entry point: one VortelStandaloneFilterApp on the framework's
// application main (initialise, the message loop until quit, shutdown).
#include "standalone/VortelStandaloneFilterApp.h"

namespace
{
juce::JUCEApplicationBase* createApplication()
{
    return new vortel::VortelStandaloneFilterApp();
}
} // namespace

int main(int argc, char* argv[])
{
    juce::JUCEApplicationBase::createInstance = &createApplication;
    return juce::JUCEApplicationBase::main(argc, const_cast<const char**>(argv));
}
