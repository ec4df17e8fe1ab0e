// The plug-in's entry: the factory that every format wrapper calls, and the processor's
// editor factory. They live above the core layer because they join the processor with
// the editor.
#include "core/RavoProcessor.h"
#include "editor/RavoEditor.h"

juce::AudioProcessorEditor* RavoProcessor::createEditor()
{
    return new RavoEditor(*this);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new RavoProcessor();
}
