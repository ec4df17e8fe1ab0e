/*
 * FakeDeviceSetup holds the rates, buffer sizes and channel names a test chooses, and
 * FakeAudioIODeviceType copies it into each FakeAudioIODevice it creates. The device answers every
 * query from that copy or from what the last open() recorded. start() and stop() only call the
 * callback's start and stop notices, so a test feeds audio blocks to the callback itself.
 */
#pragma once

// An audio device and device type that exist only in memory: they report the rates,
// buffer sizes and channels a test gives them and never start a thread, so the holder's
// callbacks and the settings dialog can be driven without hardware.
#include <juce_audio_devices/juce_audio_devices.h>

#include <utility>

namespace ravo::test
{
// By default there are two rates, two buffer sizes and two outputs, and no inputs, so the device
// type lists no input device.
struct FakeDeviceSetup
{
    juce::Array<double> sampleRates{44100.0, 48000.0};
    juce::Array<int> bufferSizes{256, 512};
    int defaultBufferSize = 512;
    juce::StringArray outputNames{"out 1", "out 2"};
    juce::StringArray inputNames;
};

class FakeAudioIODevice final : public juce::AudioIODevice
{
public:
    FakeAudioIODevice(const juce::String& name, FakeDeviceSetup deviceSetup)
        : juce::AudioIODevice(name, "Fake"), setup(std::move(deviceSetup))
    {
    }

    juce::StringArray getOutputChannelNames() override { return setup.outputNames; }
    juce::StringArray getInputChannelNames() override { return setup.inputNames; }
    juce::Array<double> getAvailableSampleRates() override { return setup.sampleRates; }
    juce::Array<int> getAvailableBufferSizes() override { return setup.bufferSizes; }
    int getDefaultBufferSize() override { return setup.defaultBufferSize; }

    juce::String open(const juce::BigInteger& inputs, const juce::BigInteger& outputs, double rate,
                      int bufferSize) override
    {
        activeInputs = inputs;
        activeOutputs = outputs;
        // A rate of zero or less takes the first listed rate, so open at 0.0 with the defaults
        // runs at 44100.
        currentRate = rate > 0.0 ? rate : setup.sampleRates[0];
        // A size of zero or less takes the default size, 512 unless the test sets another.
        currentSize = bufferSize > 0 ? bufferSize : setup.defaultBufferSize;
        isOpenNow = true;
        // An empty string is how an AudioIODevice reports that open() succeeded.
        return {};
    }
    void close() override { isOpenNow = false; }
    bool isOpen() override { return isOpenNow; }
    void start(juce::AudioIODeviceCallback* callback) override
    {
        // The start notice comes before the callback is stored, so isPlaying() is still false
        // while it runs.
        if (callback != nullptr)
            callback->audioDeviceAboutToStart(this);
        playing = callback;
    }
    void stop() override
    {
        // The callback is cleared before it hears the stop, so a second stop() finds nothing and
        // sends no second notice.
        if (auto* callback = std::exchange(playing, nullptr))
            callback->audioDeviceStopped();
    }
    bool isPlaying() override { return playing != nullptr; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return currentSize; }
    double getCurrentSampleRate() override { return currentRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return activeInputs; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

    // For tests that need a buffer size the device manager would not choose.
    void forceCurrentBufferSize(int size) { currentSize = size; }

private:
    FakeDeviceSetup setup;
    juce::BigInteger activeInputs, activeOutputs;
    double currentRate = 0.0;
    int currentSize = 0;
    bool isOpenNow = false;
    juce::AudioIODeviceCallback* playing = nullptr;
};

class FakeAudioIODeviceType final : public juce::AudioIODeviceType
{
public:
    explicit FakeAudioIODeviceType(FakeDeviceSetup deviceSetup)
        : juce::AudioIODeviceType("Fake"), setup(std::move(deviceSetup))
    {
    }

    void scanForDevices() override {}
    juce::StringArray getDeviceNames(bool wantInputNames) const override
    {
        // Input names are asked for only when the setup has input channels; otherwise the list is
        // empty.
        if (wantInputNames && setup.inputNames.isEmpty())
            return {};
        return {"Fake device"};
    }
    int getDefaultDeviceIndex(bool) const override { return 0; }
    int getIndexOfDevice(juce::AudioIODevice* device, bool) const override
    {
        // Any FakeAudioIODevice is at index 0 and any other device is not found.
        return dynamic_cast<FakeAudioIODevice*>(device) != nullptr ? 0 : -1;
    }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice(const juce::String& outputName, const juce::String& inputName) override
    {
        // An output-only device takes the output name; with no output name it takes the input
        // name.
        return new FakeAudioIODevice(outputName.isNotEmpty() ? outputName : inputName, setup);
    }

private:
    FakeDeviceSetup setup;
};
} // namespace ravo::test
