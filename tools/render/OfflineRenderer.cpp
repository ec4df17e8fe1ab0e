#include "tools/render/OfflineRenderer.h"

#include "boundary/CheckedFileReader.h"
#include "boundary/CheckedFileWriter.h"
#include "boundary/SafeXml.h"
#include "core/RavoProcessor.h"
#include "core/RavoState.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace ravo::render
{
namespace
{
constexpr int wavBitsPerSample = 24;
constexpr int wavChannels = 2;
// Room for events the processor adds to a block itself (all-notes-off on 16 channels,
// the on-screen keyboard's notes), on top of the busiest block of the rendering.
constexpr size_t spareMidiBytes = 4096;
// The most audio a WAV stream to a pipe holds: its header's lengths are 32 bits, with room
// for the header itself.
constexpr juce::int64 largestPipedAudioBytes = 0xffffffffLL - 4096;

// The byte-order mark a text editor may put first; it is no part of the XML.
size_t byteOrderMarkLength(const juce::MemoryBlock& data)
{
    const auto* bytes = static_cast<const unsigned char*>(data.getData());
    return data.getSize() >= 3 && bytes[0] == 0xef && bytes[1] == 0xbb && bytes[2] == 0xbf ? 3 : 0;
}

bool looksLikeXml(const juce::MemoryBlock& data)
{
    const auto* bytes = static_cast<const unsigned char*>(data.getData());
    size_t i = byteOrderMarkLength(data);
    const size_t size = data.getSize();
    while (i < size && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n'))
        ++i;
    return i < size && bytes[i] == '<';
}

// Adds an event at the end of a buffer whose events all come at or before its sample: the
// place the framework's addEvent finds for it, which it finds by walking the buffer from
// its start, so that a block of many events took time growing with their square. The
// bytes are the ones addEvent writes there (the sample, the size, the message); any message
// whose size addEvent measures otherwise (system exclusive, meta, no status) goes through it.
void appendEvent(juce::MidiBuffer& buffer, const juce::MidiMessage& message, int sample)
{
    const auto* bytes = message.getRawData();
    const int size = message.getRawDataSize();
    if (size <= 0 || bytes[0] < 0x80 || bytes[0] == 0xf0 || bytes[0] == 0xf7 ||
        size != juce::MidiMessage::getMessageLengthFromFirstByte(bytes[0]))
    {
        buffer.addEvent(message, sample);
        return;
    }
    const auto time = static_cast<juce::int32>(sample);
    const auto length = static_cast<juce::uint16>(size);
    buffer.data.addArray(reinterpret_cast<const juce::uint8*>(&time), static_cast<int>(sizeof(time)));
    buffer.data.addArray(reinterpret_cast<const juce::uint8*>(&length), static_cast<int>(sizeof(length)));
    buffer.data.addArray(bytes, size);
}

// The stream the WAV writer is given: it owns and deletes what it writes to, and the
// checked writer's stream is not its to delete.
class ForwardingStream final : public juce::OutputStream
{
public:
    explicit ForwardingStream(juce::OutputStream& destinationToUse) : destination(destinationToUse) {}

    void flush() override { destination.flush(); }
    bool setPosition(juce::int64 newPosition) override { return destination.setPosition(newPosition); }
    juce::int64 getPosition() override { return destination.getPosition(); }
    bool write(const void* data, size_t size) override { return destination.write(data, size); }

private:
    juce::OutputStream& destination;
};

// A pipe takes the WAV file as a stream: the header, which the WAV writer completes last by
// seeking back to it, must go first and already hold the audio's length. The header the
// writer makes at its start is held back, sent with the lengths of the audio to come, and
// every header the writer writes again later must be the one sent.
class PipeWavStream final : public juce::OutputStream
{
public:
    struct Header
    {
        juce::MemoryBlock sent;
        juce::int64 audioBytes = 0;
        juce::String error;
    };

    PipeWavStream(juce::OutputStream& destinationToUse, Header& headerToUse)
        : destination(destinationToUse), header(headerToUse)
    {
    }

    // Called once the WAV writer has written its first header, before any audio.
    bool startAudio()
    {
        auto& bytes = header.sent;
        bytes = held;
        auto* data = static_cast<char*>(bytes.getData());
        const auto size = bytes.getSize();
        if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + size - 8, "data", 4) != 0)
            return fail("the WAV header has no place for the audio's length.");
        const auto put32 = [](char* at, juce::int64 value)
        {
            for (int byte = 0; byte < 4; ++byte)
                at[byte] = static_cast<char>((value >> (8 * byte)) & 0xff);
        };
        put32(data + 4,
              static_cast<juce::int64>(juce::ByteOrder::littleEndianInt(data + 4)) + header.audioBytes);
        put32(data + size - 4, header.audioBytes);
        return true;
    }

    void flush() override { destination.flush(); }
    juce::int64 getPosition() override { return position; }

    bool setPosition(juce::int64 newPosition) override
    {
        // Back to the header to write it again, or on to where the audio ends.
        if (newPosition != 0 && newPosition != end)
            return fail("the stream to the pipe cannot go back.");
        position = newPosition;
        return true;
    }

    bool write(const void* data, size_t size) override
    {
        if (header.error.isNotEmpty())
            return false;
        if (!started)
        {
            held.append(data, size);
            position = end = static_cast<juce::int64>(held.getSize());
            return true;
        }
        if (position < static_cast<juce::int64>(header.sent.getSize()))
        {
            // The writer's header written again: it must be the one the pipe already has.
            const auto at = static_cast<size_t>(position);
            if (at + size > header.sent.getSize() ||
                std::memcmp(static_cast<const char*>(header.sent.getData()) + at, data, size) != 0)
                return fail("the WAV header sent ahead does not match the audio written.");
            position += static_cast<juce::int64>(size);
            return true;
        }
        if (position != end)
            return fail("the stream to the pipe cannot go back.");
        if (!destination.write(data, size))
            return false;
        position = end = end + static_cast<juce::int64>(size);
        return true;
    }

    bool started = false;

private:
    bool fail(const juce::String& why)
    {
        if (header.error.isEmpty())
            header.error = why;
        return false;
    }

    juce::OutputStream& destination;
    Header& header;
    juce::MemoryBlock held;
    juce::int64 position = 0, end = 0;
};

using WavFiller = std::function<juce::String(juce::AudioFormatWriter&)>;

// The WAV writer on `out`, or why there is none.
juce::Result writeWav(juce::OutputStream& out, double sampleRate, const WavFiller& fill,
                      PipeWavStream::Header* pipeHeader)
{
    std::unique_ptr<juce::OutputStream> forwarding;
    PipeWavStream* pipe = nullptr;
    if (pipeHeader != nullptr)
    {
        auto stream = std::make_unique<PipeWavStream>(out, *pipeHeader);
        pipe = stream.get();
        forwarding = std::move(stream);
    }
    else
    {
        forwarding = std::make_unique<ForwardingStream>(out);
    }

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer(
        wav.createWriterFor(forwarding.get(), sampleRate, wavChannels, wavBitsPerSample, {}, 0));
    if (writer == nullptr)
        return juce::Result::fail("a WAV file cannot be written at " + juce::String(sampleRate) + " Hz.");
    forwarding.release(); // the writer owns it now

    if (pipe != nullptr)
    {
        pipe->started = pipe->startAudio();
        if (!pipe->started || !out.write(pipeHeader->sent.getData(), pipeHeader->sent.getSize()))
            return juce::Result::fail(pipeHeader->error.isNotEmpty() ? pipeHeader->error
                                                                     : "the audio could not be written.");
    }

    auto error = fill(*writer);
    // The writer completes the header as it goes.
    writer.reset();
    if (error.isEmpty() && pipeHeader != nullptr)
        error = pipeHeader->error;
    return error.isEmpty() ? juce::Result::ok() : juce::Result::fail(error);
}

// Writes a 24-bit stereo WAV file of `frames` frames through the one checked writer: at a
// free name or over a regular file only, whole or not at all, so a failed or refused write
// leaves what was at the name as it was; or, when the name is this program's standard
// output and that is a pipe, into the pipe as a stream. `fill` writes the audio and
// returns an error text, empty on success.
juce::String writeWavFile(const juce::File& file, double sampleRate, juce::int64 frames,
                          const WavFiller& fill)
{
    if (OfflineRenderer::isStandardOutputPipe(file))
    {
        PipeWavStream::Header header;
        header.audioBytes = frames * wavChannels * (wavBitsPerSample / 8);
        // A header's lengths hold 32 bits; past them the writer switches to a header of
        // another layout, which only a file can take at its end.
        if (header.audioBytes > largestPipedAudioBytes)
            return "a pipe takes at most " + juce::String(largestPipedAudioBytes / (1024 * 1024)) +
                   " MB of audio; write this one to a file.";
        return vortel::CheckedFileWriter::writeToPipe(STDOUT_FILENO, "the standard output",
                                                      [&](juce::OutputStream& out)
                                                      { return writeWav(out, sampleRate, fill, &header); })
            .getErrorMessage();
    }

    if (!file.getParentDirectory().createDirectory())
        return "cannot create the folder for " + file.getFullPathName();

    return vortel::CheckedFileWriter::write(file, [&](juce::OutputStream& out)
                                            { return writeWav(out, sampleRate, fill, nullptr); })
        .getErrorMessage();
}
} // namespace

OfflineRenderer::OfflineRenderer() : OfflineRenderer(std::make_unique<RavoProcessor>()) {}

OfflineRenderer::OfflineRenderer(std::unique_ptr<juce::AudioProcessor> processorToUse)
    : processor(std::move(processorToUse))
{
    jassert(processor != nullptr);
    processor->setNonRealtime(true);
    processor->setPlayHead(&playHead);
}

OfflineRenderer::~OfflineRenderer()
{
    if (prepared)
        processor->releaseResources();
    processor->setPlayHead(nullptr);
}

juce::String OfflineRenderer::loadStateFile(const juce::File& file)
{
    const auto name = file.getFullPathName();
    if (!file.exists())
        return "state file not found: " + name;

    // A FIFO, a device or a file larger than any state is refused at once, unread.
    juce::MemoryBlock data;
    if (const auto read = vortel::CheckedFileReader::read(file, vortel::maximumStateBinaryBytes, data);
        read.failed())
        return "cannot read the state file: " + read.getErrorMessage();
    if (data.isEmpty())
        return "the state file is empty: " + name;

    if (looksLikeXml(data))
    {
        // The same reader as the processor's own presets and states, which takes a
        // byte-order mark as they do.
        const auto xml = vortel::parseXmlBytesSafely(data.getData(), data.getSize());
        if (xml == nullptr)
            return "malformed XML in the state file " + name;
        if (const auto error = loadStateXml(*xml); error.isNotEmpty())
            return error + ": " + name;
        return {};
    }

    // Ravo tells whether it applied the block; rendering with the defaults instead of the
    // asked-for sound would look like success.
    if (auto* ravo = dynamic_cast<RavoProcessor*>(processor.get()))
        return ravo->loadStateInformation(data.getData(), static_cast<int>(data.getSize()))
                   ? juce::String()
                   : "no Ravo state in the state file " + name;

    processor->setStateInformation(data.getData(), static_cast<int>(data.getSize()));
    return {};
}

juce::String OfflineRenderer::loadStateXml(const juce::XmlElement& state)
{
    // Ravo's own processor loads XML the way its preset menu does; any other processor
    // gets it through the host's state call.
    if (auto* ravo = dynamic_cast<RavoProcessor*>(processor.get()))
    {
        if (!state.getTagName().equalsIgnoreCase(ravo::state::tagName()))
            return "no Ravo state";
        ravo->loadStateXml(&state, true);
        return {};
    }
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary(state, block);
    processor->setStateInformation(block.getData(), static_cast<int>(block.getSize()));
    return {};
}

bool OfflineRenderer::isStandardOutputPipe(const juce::File& file)
{
    struct stat named
    {
    }, output{};
    return ::stat(file.getFullPathName().toRawUTF8(), &named) == 0 && ::fstat(STDOUT_FILENO, &output) == 0 &&
           named.st_dev == output.st_dev && named.st_ino == output.st_ino &&
           (S_ISFIFO(output.st_mode) || S_ISSOCK(output.st_mode));
}

juce::int64 OfflineRenderer::sampleOf(double seconds) const noexcept
{
    return std::max<juce::int64>(0, std::llround(seconds * settings.sampleRate));
}

void OfflineRenderer::prepare(const Settings& newSettings, const TempoMap& tempo,
                              const juce::MidiMessageSequence& events)
{
    settings = newSettings;
    settings.blockSize = std::max(1, settings.blockSize);

    if (prepared)
        processor->releaseResources();

    const int outputs = std::clamp(processor->getTotalNumOutputChannels(), 1, 2);
    processor->setPlayConfigDetails(0, outputs, settings.sampleRate, settings.blockSize);
    processor->setRateAndBufferSizeDetails(settings.sampleRate, settings.blockSize);
    processor->prepareToPlay(settings.sampleRate, settings.blockSize);
    prepared = true;

    if (settings.randomSeed.has_value())
        if (auto* ravo = dynamic_cast<RavoProcessor*>(processor.get()))
            ravo->seedRandomGenerators(*settings.randomSeed);

    playHead.prepare(settings.sampleRate, tempo);
    renderedFrames = 0;
    nextEvent = 0;

    // The busiest block decides the MIDI buffer's size: rendering itself never grows it.
    size_t busiest = 0, current = 0;
    juce::int64 currentBlock = -1;
    for (const auto* holder : events)
    {
        const auto block = sampleOf(holder->message.getTimeStamp()) / settings.blockSize;
        if (block != currentBlock)
        {
            currentBlock = block;
            current = 0;
        }
        current += static_cast<size_t>(holder->message.getRawDataSize()) + sizeof(juce::int32) +
                   sizeof(juce::uint16);
        busiest = std::max(busiest, current);
    }
    blockMidi.clear();
    blockMidi.ensureSize(busiest + spareMidiBytes);
}

void OfflineRenderer::render(const juce::MidiMessageSequence& events, juce::AudioBuffer<float>& destination)
{
    jassert(prepared && destination.getNumChannels() >= 2);
    const int frames = destination.getNumSamples();
    const int outputs = std::clamp(processor->getTotalNumOutputChannels(), 1, 2);
    const int numEvents = events.getNumEvents();

    for (int offset = 0; offset < frames;)
    {
        const int blockLength = std::min(settings.blockSize, frames - offset);
        const juce::int64 blockStart = renderedFrames;
        const juce::int64 blockEnd = blockStart + blockLength;

        blockMidi.clear();
        for (; nextEvent < numEvents; ++nextEvent)
        {
            const auto& message = events.getEventPointer(nextEvent)->message;
            const auto sample = sampleOf(message.getTimeStamp());
            if (sample >= blockEnd)
                break;
            // The events are in time order, so each belongs at the end of the block's.
            appendEvent(blockMidi, message, static_cast<int>(std::max<juce::int64>(0, sample - blockStart)));
        }

        float* channels[2] = {destination.getWritePointer(0, offset), destination.getWritePointer(1, offset)};
        juce::AudioBuffer<float> block(channels, outputs, blockLength);
        playHead.setSamplePosition(blockStart);
        {
            const juce::ScopedLock lock(processor->getCallbackLock());
            processor->processBlock(block, blockMidi);
        }
        if (outputs == 1)
            destination.copyFrom(1, offset, destination, 0, offset, blockLength);

        offset += blockLength;
        renderedFrames = blockEnd;
    }
}

juce::String OfflineRenderer::renderToWav(const juce::MidiMessageSequence& events, juce::int64 totalFrames,
                                          const juce::File& file, const Progress& progress)
{
    return writeWavFile(
        file, settings.sampleRate, totalFrames,
        [&](juce::AudioFormatWriter& writer) -> juce::String
        {
            // Whole blocks per stretch, so that the processor sees the same
            // blocks as in one run.
            const int blocksPerSecond = static_cast<int>(std::ceil(settings.sampleRate / settings.blockSize));
            const int stretchFrames = blocksPerSecond * settings.blockSize;
            juce::AudioBuffer<float> stretch(wavChannels, stretchFrames);

            for (juce::int64 done = 0; done < totalFrames;)
            {
                const int frames = static_cast<int>(std::min<juce::int64>(stretchFrames, totalFrames - done));
                stretch.setSize(wavChannels, frames, false, false, true);
                render(events, stretch);
                if (!writer.writeFromAudioSampleBuffer(stretch, 0, frames))
                    return "the audio could not be written.";
                done += frames;
                if (progress)
                    progress(done, totalFrames);
            }
            return writer.flush() ? juce::String() : "the audio could not be written.";
        });
}

juce::String OfflineRenderer::writeWav(const juce::AudioBuffer<float>& audio, double sampleRate,
                                       const juce::File& file)
{
    return writeWavFile(file, sampleRate, audio.getNumSamples(),
                        [&](juce::AudioFormatWriter& writer) -> juce::String
                        {
                            return writer.writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples()) &&
                                           writer.flush()
                                       ? juce::String()
                                       : "the audio could not be written.";
                        });
}
} // namespace ravo::render
