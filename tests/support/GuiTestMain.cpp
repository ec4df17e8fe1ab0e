// Test entry for the programs that open real windows on a virtual display. A bare X
// server without a window manager has never interned the window-manager atoms, and the
// framework's X11 code asks for them with only-if-exists, then fails on the missing
// atom when a top-level window is created: intern them first. The display is started
// with -noreset (scripts/xvfb-run-test.sh), so the atoms outlive this connection.
#include "support/TestEnvironment.h"
#include "support/WindowManagerAtoms.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>

namespace
{
// Mesa's GLX library and software driver are unloaded when the last OpenGL context goes,
// and the driver's process-lifetime allocations then look leaked to the leak checker:
// any test may switch the accelerated painting on, so keep them loaded from the start.
void keepMesaLoaded()
{
    for (const char* library : {"libGLX_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
        dlopen(library, RTLD_NOW | RTLD_NODELETE | RTLD_GLOBAL);
}

bool isListingOnly(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0)
            return true;
    return false;
}
} // namespace

int main(int argc, char** argv)
{
    ravo::test::isolateUserFolders();
    ::testing::InitGoogleTest(&argc, argv);
    if (!isListingOnly(argc, argv))
    {
        if (std::getenv("DISPLAY") == nullptr)
        {
            std::fprintf(stderr, "No DISPLAY: run through scripts/xvfb-run-test.sh\n");
            return 1;
        }
        ravo::test::internWindowManagerAtoms();
        keepMesaLoaded();
    }
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
