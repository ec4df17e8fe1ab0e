// ravo-render: plays a MIDI file, or the built-in demo phrase, through Ravo's processor
// offline and writes a 24-bit stereo WAV file.
#include "boundary/CheckedFileWriter.h"
#include "core/PluginNotifications.h"
#include "tools/render/DemoPhrase.h"
#include "tools/render/MidiSong.h"
#include "tools/render/OfflineRenderer.h"
#include "tools/render/RenderOptions.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <iostream>

namespace
{
using namespace ravo::render;

constexpr int exitSuccess = 0;
constexpr int exitWriteFailed = 1;
constexpr int exitBadInput = 2;
// Renders longer than this report their progress on stderr, once per second of audio.
constexpr double progressThresholdSeconds = 10.0;
constexpr double defaultBpm = 120.0;

int fail(int code, const juce::String& message)
{
    std::cerr << "ravo-render: " << message << "\n";
    if (code == exitBadInput)
        std::cerr << "Try ravo-render --help.\n";
    return code;
}

int run(const juce::StringArray& arguments)
{
    RenderOptions options;
    if (const auto error = RenderOptions::parse(arguments, juce::File::getCurrentWorkingDirectory(), options);
        error.isNotEmpty())
        return fail(exitBadInput, error);

    if (options.showHelp)
    {
        std::cout << RenderOptions::helpText();
        return exitSuccess;
    }

    MidiSong song;
    if (options.hasMidiFile)
    {
        if (const auto error = MidiSong::load(options.midiFile, options.tempoBpm, song); error.isNotEmpty())
            return fail(exitBadInput, error);
    }
    else
    {
        const double bpm = options.tempoBpm > 0.0 ? options.tempoBpm : defaultBpm;
        song = MidiSong(makeDemoPhrase(bpm), TempoMap(bpm), demoPhraseBeats * 60.0 / bpm);
    }

    const double seconds = options.seconds > 0.0
                               ? options.seconds
                               : std::min(song.getLengthSeconds() + RenderOptions::releaseTailSeconds,
                                          RenderOptions::maximumSeconds);
    const auto totalFrames = static_cast<juce::int64>(std::llround(seconds * options.sampleRate));

    OfflineRenderer renderer;
    if (options.hasStateFile)
        if (const auto error = renderer.loadStateFile(options.stateFile); error.isNotEmpty())
            return fail(exitBadInput, error);

    renderer.prepare({options.sampleRate, options.blockSize, options.randomSeed}, song.getTempo(),
                     song.getEvents());

    OfflineRenderer::Progress progress;
    if (seconds > progressThresholdSeconds)
        progress = [rate = options.sampleRate](juce::int64 done, juce::int64 total)
        {
            std::cerr << "ravo-render: " << juce::String(static_cast<double>(done) / rate, 1) << " s of "
                      << juce::String(static_cast<double>(total) / rate, 1) << " s rendered\n";
        };

    if (const auto error = renderer.renderToWav(song.getEvents(), totalFrames, options.outputFile, progress);
        error.isNotEmpty())
        return fail(exitWriteFailed, error);

    // Into a pipe on the standard output, the WAV file is all that goes there.
    auto& said = OfflineRenderer::isStandardOutputPipe(options.outputFile) ? std::cerr : std::cout;
    said << "ravo-render: wrote " << options.outputFile.getFullPathName() << " (" << totalFrames
         << " frames, " << juce::String(seconds, 3) << " s, " << static_cast<int>(options.sampleRate)
         << " Hz, 24-bit stereo)\n";
    return exitSuccess;
}
} // namespace

int main(int argc, char* argv[])
{
    // An offline render fetches no notifications, whatever the settings name as server.
    vortel::PluginNotifications::switchOffInThisProcess();
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    // Stopped by Ctrl-C or SIGTERM, a render leaves no hidden temporary file as large as the
    // audio so far; a pipe closed by its reader is a failed write, said and given exit code 1.
    // (Set after the framework starts, which may set its own.)
    vortel::CheckedFileWriter::removeTemporariesOnQuitSignals();
    std::signal(SIGPIPE, SIG_IGN);

    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add(juce::String::fromUTF8(argv[i]));

    return run(arguments);
}
