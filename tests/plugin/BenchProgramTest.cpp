// The benchmark program, run as a developer runs it, for what it leaves behind.
#include "standalone/ChildProcess.h"
#include "support/FileWriteFaults.h"
#include "support/TestEnvironment.h"
#include "support/WaitUntil.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

namespace
{
// Its temporary home (settings, presets, the notifications folder) is made in $TMPDIR and
// removed when the program ends, with all it holds.
TEST(BenchProgram, RemovesItsTemporaryHomeAtExit)
{
    const auto temporary =
        juce::File(ravo::test::testHome()).getChildFile("bench-tmp-" + juce::Uuid().toDashedString());
    ASSERT_TRUE(temporary.createDirectory());
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, temporary.getFullPathName().toRawUTF8(), IN_CREATE), 0);

    {
        // One short benchmark of the whole processor, which reads and writes the settings.
        ravo::test::ChildProcess bench({RAVO_BENCH_EXE,
                                        "--benchmark_filter=^processorChord/notes:0/rate:44100/block:64$",
                                        "--benchmark_min_time=0.01"},
                                       {"TMPDIR=" + temporary.getFullPathName().toStdString()}, "/dev/null");
        ASSERT_TRUE(ravo::test::waitFor([&] { return !bench.isRunning(); }, ravo::test::hungTestLimit));
        EXPECT_TRUE(bench.exitedNormally()) << "status " << bench.rawStatus();
    }

    char events[4096];
    const auto got = ::read(watch, events, sizeof(events));
    ::close(watch);
    ASSERT_GT(got, 0) << "the home was not made in $TMPDIR";
    const auto* event = reinterpret_cast<const inotify_event*>(events);
    EXPECT_TRUE(juce::String(event->name).startsWith("ravo-bench-")) << event->name;
    EXPECT_EQ(ravo::test::namesIn(temporary), juce::StringArray()) << "the home is left";
    temporary.deleteRecursively();
}
} // namespace
