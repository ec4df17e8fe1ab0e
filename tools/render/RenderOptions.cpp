/*
 * Turns ravo-render's arguments into a RenderOptions. parse resets the struct and walks the
 * arguments once. It takes each value after "=" or from the next argument, resolves paths against
 * the working directory, and checks numbers with readNumber and then a range or whole-number test.
 * It stops at the first error and returns its text. The default output name is settled after the
 * loop.
 */
#include "tools/render/RenderOptions.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace ravo::render
{
namespace
{
// Strict number reading: the whole text must be a finite number.
bool readNumber(const juce::String& text, double& value)
{
    // Surrounding spaces are trimmed, so " 48000 " is accepted, but text strtod leaves unread
    // fails the end check: "48000Hz" stops after "48000" and is refused.
    const auto utf8 = text.trim().toStdString();
    if (utf8.empty())
        return false;
    char* end = nullptr;
    // errno is cleared so an earlier failure is not mistaken for strtod's; out-of-range text such
    // as "1e999" sets ERANGE and is refused, and isfinite refuses "inf" and "nan", which strtod
    // reads whole.
    errno = 0;
    value = std::strtod(utf8.c_str(), &end);
    return errno == 0 && end == utf8.c_str() + utf8.size() && std::isfinite(value);
}

juce::String checkRange(const juce::String& option, const juce::String& text, double value, double low,
                        double high)
{
    // Both bounds are inclusive, so 8000 passes as --rate; the message quotes the user's text, and
    // an empty result means in range.
    if (value < low || value > high)
        return option + " must be between " + juce::String(low) + " and " + juce::String(high) + ", not " +
               text;
    return {};
}
} // namespace

juce::String RenderOptions::parse(const juce::StringArray& arguments, const juce::File& workingDirectory,
                                  RenderOptions& options)
{
    options = RenderOptions();
    bool outputGiven = false;

    for (int i = 0; i < arguments.size(); ++i)
    {
        auto option = arguments[i];
        juce::String value;
        bool hasValue = false;

        // Only double-dash options are split at the first "=", so "--out=a=b.wav" names "a=b.wav",
        // while "-h=1" stays whole and is refused as unknown.
        if (option.startsWith("--") && option.containsChar('='))
        {
            value = option.fromFirstOccurrenceOf("=", false, false);
            option = option.upToFirstOccurrenceOf("=", false, false);
            hasValue = true;
        }

        if (option == "--help" || option == "-h")
        {
            // Help does not end the loop: a bad option after --help still yields an error.
            options.showHelp = true;
            continue;
        }

        static const juce::StringArray valued{"--midi",  "--out",     "--rate",  "--block",
                                              "--tempo", "--seconds", "--state", "--seed"};
        // Text starting with "-" is an unknown option; anything else, such as a second file name,
        // is a stray argument.
        if (!valued.contains(option))
            return option.startsWith("-") ? "unknown option " + option : "unexpected argument " + option;

        if (!hasValue)
        {
            if (i + 1 >= arguments.size())
                return option + " needs a value";
            // The next argument is taken whatever it looks like, so "--out --rate" writes to a
            // file named "--rate".
            value = arguments[++i];
        }
        if (value.isEmpty())
            return option + " needs a value";

        if (option == "--midi")
        {
            options.midiFile = workingDirectory.getChildFile(value);
            options.hasMidiFile = true;
        }
        else if (option == "--out")
        {
            options.outputFile = workingDirectory.getChildFile(value);
            outputGiven = true;
        }
        else if (option == "--state")
        {
            options.stateFile = workingDirectory.getChildFile(value);
            options.hasStateFile = true;
        }
        else
        {
            double number = 0.0;
            if (!readNumber(value, number))
                return option + " needs a number, not " + value;

            juce::String error;
            if (option == "--rate")
            {
                error = checkRange(option, value, number, minimumSampleRate, maximumSampleRate);
                // Only an in-range rate reaches the whole-number test; 44100.5 fails it.
                if (error.isEmpty() && number != std::floor(number))
                    error = "--rate must be a whole number of Hz, not " + value;
                options.sampleRate = number;
            }
            else if (option == "--block")
            {
                error = checkRange(option, value, number, 1.0, maximumBlockSize);
                if (error.isEmpty() && number != std::floor(number))
                    error = "--block must be a whole number of samples, not " + value;
                options.blockSize = static_cast<int>(number);
            }
            else if (option == "--seed")
            {
                if (number != std::floor(number) || std::abs(number) > 9.0e15)
                    error = "--seed must be a whole number, not " + value;
                options.randomSeed = static_cast<juce::int64>(number);
            }
            else if (option == "--tempo")
            {
                error = checkRange(option, value, number, minimumBpm, maximumBpm);
                options.tempoBpm = number;
            }
            else
            {
                // The last branch can only be --seconds; 0 means "not given", so it is refused,
                // and the range check then only enforces the upper limit.
                if (!(number > 0.0))
                    error = "--seconds must be above 0, not " + value;
                else
                    error = checkRange(option, value, number, 0.0, maximumSeconds);
                options.seconds = number;
            }
            if (error.isNotEmpty())
                return error;
        }
    }

    // Deciding here lets --midi come in any order: "--midi songs/tune.mid" writes tune.wav into
    // the working directory, not beside the MIDI file.
    if (!outputGiven)
        options.outputFile = workingDirectory.getChildFile(
            options.hasMidiFile ? options.midiFile.getFileNameWithoutExtension() + ".wav"
                                : juce::String("ravo-demo.wav"));
    return {};
}

// The limits in this text are literals and must be kept in step with the constants parse checks.
juce::String RenderOptions::helpText()
{
    return "Usage: ravo-render [options]\n"
           "Plays a MIDI file (or, without one, a built-in demo phrase) through Ravo offline\n"
           "and writes a 24-bit stereo WAV file.\n"
           "\n"
           "  --midi FILE     the standard MIDI file to play (default: the demo phrase)\n"
           "  --out FILE      the WAV file to write (default: named after the MIDI file,\n"
           "                  or ravo-demo.wav, in the current folder); a regular file\n"
           "                  there is replaced once the new one is whole, anything else\n"
           "                  (a folder, a FIFO, a device) is refused\n"
           "  --rate HZ       sample rate, 8000 to 384000 (default 48000)\n"
           "  --block N       block size in samples, 1 to 65536 (default 256)\n"
           "  --tempo BPM     host tempo, 1 to 999 (default: the MIDI file's own, else 120);\n"
           "                  a MIDI file given a tempo plays at that tempo throughout\n"
           "  --seconds S     length of the rendering, up to 3600 (default: the music's\n"
           "                  length plus a 3 s release tail)\n"
           "  --state FILE    a saved state or a preset (.qnp) to load first\n"
           "  --seed N        start the hiss and the effects' random generators from N, so\n"
           "                  that the same options render the same file\n"
           "  --help          this text\n"
           "\n"
           "Exit status: 0 on success, 2 for a bad option or an unreadable input file,\n"
           "1 when the WAV file cannot be written.\n";
}
} // namespace ravo::render
