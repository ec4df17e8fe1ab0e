// A minimal VST 2.4 host of our own. It declares the binary interface itself, from the
// values VST 2.4 hosts use, instead of including the headers the module is built with,
// loads the built RAVO.so with dlopen and talks to it as a host without JUCE would.
// JUCE's own host (HostingTest.cpp) compiles against the same headers as the module, so
// a wrong opcode, flag or layout there goes unnoticed by it; here it does not.
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <dlfcn.h>
#include <new>
#include <vector>

namespace
{
namespace vst
{
struct Effect;
using IntPtr = std::intptr_t;
using HostCallback = IntPtr (*)(Effect*, std::int32_t opcode, std::int32_t index, IntPtr value, void* ptr,
                                float opt);
using Dispatcher = IntPtr (*)(Effect*, std::int32_t opcode, std::int32_t index, IntPtr value, void* ptr,
                              float opt);
using Process = void (*)(Effect*, float** inputs, float** outputs, std::int32_t frames);
using PluginMain = Effect* (*) (HostCallback);

struct Effect
{
    std::int32_t magic;
    Dispatcher dispatcher;
    void* process;
    void* setParameter;
    void* getParameter;
    std::int32_t numPrograms, numParams, numInputs, numOutputs, flags;
    IntPtr reserved1, reserved2;
    std::int32_t initialDelay, realQualities, offQualities;
    float ioRatio;
    void* object;
    void* user;
    std::int32_t uniqueId, version;
    Process processReplacing;
    void* processDoubleReplacing;
    char future[56];
};

struct TimeInfo
{
    double samplePos, sampleRate, nanoSeconds, ppqPos, tempo, barStartPos, cycleStartPos, cycleEndPos;
    std::int32_t timeSigNumerator, timeSigDenominator, smpteOffset, smpteFrameRate, samplesToNextClock, flags;
};

struct PinProperties
{
    char label[64];
    std::int32_t flags, arrangementType;
    char shortLabel[8];
    char future[48];
};

struct MidiEvent
{
    std::int32_t type, byteSize, deltaFrames, flags, noteLength, noteOffset;
    unsigned char midiData[4];
    char detune, noteOffVelocity, reserved1, reserved2;
};

struct Events
{
    std::int32_t numEvents;
    IntPtr reserved;
    MidiEvent* events[2];
};

static_assert(sizeof(Effect) == 192 && offsetof(Effect, uniqueId) == 112 &&
              offsetof(Effect, processReplacing) == 120);
static_assert(sizeof(TimeInfo) == 88 && offsetof(TimeInfo, smpteFrameRate) == 76 &&
              offsetof(TimeInfo, flags) == 84);
static_assert(sizeof(PinProperties) == 128 && offsetof(PinProperties, arrangementType) == 68);
static_assert(sizeof(MidiEvent) == 32 && offsetof(MidiEvent, midiData) == 24 &&
              offsetof(Events, events) == 16);

constexpr std::int32_t magic = 0x56737450; // 'VstP'
constexpr std::int32_t version = 2400;

enum PluginOpcode : std::int32_t
{
    effOpen = 0,
    effClose = 1,
    effSetSampleRate = 10,
    effSetBlockSize = 11,
    effMainsChanged = 12,
    effProcessEvents = 25,
    effGetInputProperties = 33,
    effGetOutputProperties = 34,
    effGetPlugCategory = 35,
    effSetBypass = 44,
    effCanDo = 51,
    effGetTailSize = 52,
    effKeysRequired = 57,
    effGetVstVersion = 58,
    effStartProcess = 71,
    effStopProcess = 72,
    effGetNumMidiInputChannels = 78,
    effGetNumMidiOutputChannels = 79,
};

enum HostOpcode : std::int32_t
{
    audioMasterVersion = 1,
    audioMasterGetTime = 7,
    audioMasterGetSampleRate = 16,
    audioMasterGetBlockSize = 17,
    audioMasterGetCurrentProcessLevel = 23,
};

constexpr std::int32_t effFlagsCanReplacing = 1 << 4, effFlagsIsSynth = 1 << 8;
constexpr std::int32_t pinIsActive = 1 << 0, pinIsStereo = 1 << 1, pinUseSpeaker = 1 << 2;
constexpr std::int32_t speakerArrStereo = 1, plugCategSynth = 2, midiType = 1, processLevelRealtime = 2;
constexpr std::int32_t transportPlaying = 1 << 1, nanosValid = 1 << 8, ppqPosValid = 1 << 9,
                       tempoValid = 1 << 10, barsValid = 1 << 11, cyclePosValid = 1 << 12,
                       timeSigValid = 1 << 13, smpteValid = 1 << 14, clockValid = 1 << 15;
constexpr std::int32_t smpte25fps = 1;
} // namespace vst

// The headers the module is built with must agree with this host where the module's
// answers cannot tell: opcodes whose handlers return 0 here, as an unknown opcode does.
namespace built
{
#include "pluginterfaces/vst2.x/aeffectx.h"
}
static_assert((int) built::effGetTailSize == vst::effGetTailSize &&
              (int) built::effKeysRequired == vst::effKeysRequired &&
              (int) built::effGetNumMidiOutputChannels == vst::effGetNumMidiOutputChannels &&
              (int) built::effStartProcess == vst::effStartProcess &&
              (int) built::effStopProcess == vst::effStopProcess);

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

// The host's side of the conversation. The callback has no user pointer before the
// effect exists, so the one host of the running test is reached through a global.
struct HostState
{
    vst::TimeInfo* timeInfo = nullptr;
    int timeRequests = 0;
    vst::IntPtr requestedTimeFlags = 0;
};
HostState* currentHost = nullptr;

vst::IntPtr hostCallback(vst::Effect*, std::int32_t opcode, std::int32_t, vst::IntPtr value, void*, float)
{
    switch (opcode)
    {
    case vst::audioMasterVersion:
        return vst::version;
    case vst::audioMasterGetTime:
        if (currentHost == nullptr)
            return 0;
        ++currentHost->timeRequests;
        currentHost->requestedTimeFlags |= value;
        return reinterpret_cast<vst::IntPtr>(currentHost->timeInfo);
    case vst::audioMasterGetSampleRate:
        return (vst::IntPtr) sampleRate;
    case vst::audioMasterGetBlockSize:
        return blockSize;
    case vst::audioMasterGetCurrentProcessLevel:
        return vst::processLevelRealtime;
    default:
        return 0;
    }
}

// The host's time information placed so that its 88 bytes end exactly where an
// inaccessible page begins: a read past its end faults in every build, not only under
// AddressSanitizer.
class GuardedTimeInfo
{
public:
    GuardedTimeInfo() : pageSize((size_t) sysconf(_SC_PAGESIZE))
    {
        pages = mmap(nullptr, 2 * pageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (pages == MAP_FAILED)
            std::abort();
        mprotect(static_cast<char*>(pages) + pageSize, pageSize, PROT_NONE);
        info = new (static_cast<char*>(pages) + pageSize - sizeof(vst::TimeInfo)) vst::TimeInfo{};
    }
    ~GuardedTimeInfo() { munmap(pages, 2 * pageSize); }
    GuardedTimeInfo(const GuardedTimeInfo&) = delete;
    GuardedTimeInfo& operator=(const GuardedTimeInfo&) = delete;

    vst::TimeInfo* info = nullptr;

private:
    size_t pageSize;
    void* pages = nullptr;
};

class Vst2Host : public ::testing::Test
{
protected:
    void SetUp() override
    {
        currentHost = &host;
        host.timeInfo = time.info;
        *time.info = {};
        time.info->samplePos = 48000.0;
        time.info->sampleRate = sampleRate;
        time.info->ppqPos = 2.0;
        time.info->tempo = 120.0;
        time.info->timeSigNumerator = 4;
        time.info->timeSigDenominator = 4;
        time.info->smpteOffset = 80;
        time.info->smpteFrameRate = vst::smpte25fps;
        time.info->flags =
            vst::transportPlaying | vst::ppqPosValid | vst::tempoValid | vst::barsValid | vst::timeSigValid;

        // Loaded once and kept for the whole run, as hosts keep a module; each test
        // makes its own instance.
        static void* module = dlopen(RAVO_VST2_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(module, nullptr) << dlerror();
        auto entry = reinterpret_cast<vst::PluginMain>(dlsym(module, "VSTPluginMain"));
        ASSERT_NE(entry, nullptr);
        effect = entry(&hostCallback);
        ASSERT_NE(effect, nullptr);
        ASSERT_EQ(effect->magic, vst::magic);
        dispatch(vst::effOpen);
        dispatch(vst::effSetSampleRate, 0, 0, nullptr, (float) sampleRate);
        dispatch(vst::effSetBlockSize, 0, blockSize);
    }

    void TearDown() override
    {
        if (effect != nullptr)
        {
            if (playing)
            {
                dispatch(vst::effStopProcess);
                dispatch(vst::effMainsChanged, 0, 0);
            }
            dispatch(vst::effClose);
        }
        currentHost = nullptr;
    }

    vst::IntPtr dispatch(std::int32_t opcode, std::int32_t index = 0, vst::IntPtr value = 0,
                         void* ptr = nullptr, float opt = 0.0f)
    {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }

    void start()
    {
        dispatch(vst::effMainsChanged, 0, 1);
        dispatch(vst::effStartProcess);
        playing = true;
    }

    // Sends the MIDI bytes (if any) at the block's start, processes blockCount blocks
    // and returns the largest sample magnitude of the outputs.
    float render(int blockCount, std::array<unsigned char, 3> midi = {})
    {
        if (midi[0] != 0)
        {
            vst::MidiEvent event{};
            event.type = vst::midiType;
            event.byteSize = (std::int32_t) sizeof(vst::MidiEvent);
            std::copy(midi.begin(), midi.end(), event.midiData);
            vst::Events events{};
            events.numEvents = 1;
            events.events[0] = &event;
            dispatch(vst::effProcessEvents, 0, 0, &events);
        }
        std::vector<float> left(blockSize), right(blockSize);
        float* outputs[] = {left.data(), right.data()};
        float peak = 0.0f;
        for (int b = 0; b < blockCount; ++b)
        {
            effect->processReplacing(effect, nullptr, outputs, blockSize);
            for (const auto* channel : outputs)
                for (int i = 0; i < blockSize; ++i)
                {
                    EXPECT_TRUE(std::isfinite(channel[i]));
                    peak = std::max(peak, std::abs(channel[i]));
                }
        }
        return peak;
    }

    vst::IntPtr canDo(const char* capability)
    {
        return dispatch(vst::effCanDo, 0, 0, const_cast<char*>(capability));
    }

    HostState host;
    GuardedTimeInfo time;
    vst::Effect* effect = nullptr;
    bool playing = false;
};

TEST_F(Vst2Host, DescribesASynthWithOneStereoOutputPair)
{
    EXPECT_EQ(effect->numInputs, 0);
    EXPECT_EQ(effect->numOutputs, 2);
    EXPECT_NE(effect->flags & vst::effFlagsIsSynth, 0);
    EXPECT_NE(effect->flags & vst::effFlagsCanReplacing, 0);
    EXPECT_EQ(dispatch(vst::effGetPlugCategory), vst::plugCategSynth);
    EXPECT_EQ(dispatch(vst::effGetVstVersion), vst::version);

    std::array<vst::PinProperties, 2> pins{};
    for (int pin = 0; pin < 2; ++pin)
    {
        SCOPED_TRACE(pin);
        // Exactly the structure's size on the heap: AddressSanitizer reports a write past it.
        auto* properties = static_cast<vst::PinProperties*>(std::malloc(sizeof(vst::PinProperties)));
        *properties = {};
        EXPECT_EQ(dispatch(vst::effGetOutputProperties, pin, 0, properties), 1);
        pins[(size_t) pin] = *properties;
        std::free(properties);
        EXPECT_NE(pins[(size_t) pin].flags & vst::pinIsActive, 0);
        EXPECT_NE(pins[(size_t) pin].flags & vst::pinUseSpeaker, 0);
        EXPECT_EQ(pins[(size_t) pin].arrangementType, vst::speakerArrStereo);
        EXPECT_NE(pins[(size_t) pin].label[0], '\0');
    }
    // The stereo flag marks the first pin of a pair: the host pairs pin 0 with pin 1 and
    // starts no second pair at pin 1.
    EXPECT_NE(pins[0].flags & vst::pinIsStereo, 0);
    EXPECT_EQ(pins[1].flags & vst::pinIsStereo, 0);

    vst::PinProperties none{};
    EXPECT_EQ(dispatch(vst::effGetOutputProperties, 2, 0, &none), 0);
    EXPECT_EQ(dispatch(vst::effGetInputProperties, 0, 0, &none), 0);
}

TEST_F(Vst2Host, AnswersTheHostsQuestions)
{
    EXPECT_EQ(dispatch(vst::effGetNumMidiInputChannels), 16);
    EXPECT_EQ(dispatch(vst::effGetNumMidiOutputChannels), 0);
    EXPECT_EQ(canDo("bypass"), 1);
    EXPECT_EQ(canDo("receiveVstMidiEvent"), 1);
    EXPECT_EQ(canDo("receiveVstTimeInfo"), 1);
    EXPECT_EQ(canDo("sendVstMidiEvent"), -1);
    // The processor reports no tail and its editor needs no keyboard, so both answers
    // are 0; what they must not do is reach another opcode's handler.
    EXPECT_EQ(dispatch(vst::effGetTailSize), 0);
    EXPECT_EQ(dispatch(vst::effKeysRequired), 0);
}

TEST_F(Vst2Host, SilentWhileBypassedAndPlaysAgainWhenResumed)
{
    start();
    EXPECT_EQ(dispatch(vst::effSetBypass, 0, 1), 1);
    EXPECT_EQ(render(8, {0x90, 60, 100}), 0.0f);
    render(1, {0x80, 60, 0});

    EXPECT_EQ(dispatch(vst::effSetBypass, 0, 0), 1);
    EXPECT_GT(render(8, {0x90, 60, 100}), 1.0e-3f);
    render(1, {0x80, 60, 0});
}

TEST_F(Vst2Host, ReadsTheHostTimeWithinItsEightyEightBytes)
{
    // Every block asks for the time; with the SMPTE fields valid the module reads them
    // too, the last fields before the clock and flags, and the guard page after the
    // structure catches any read beyond its end.
    time.info->flags |= vst::smpteValid;
    start();
    EXPECT_GT(render(4, {0x90, 64, 90}), 0.0f);
    EXPECT_GE(host.timeRequests, 4);
    // The module asks for the position, tempo, bars, cycle, signature, SMPTE, clock and
    // system time: the eight validity flags in bits 8 to 15.
    const vst::IntPtr wanted = vst::nanosValid | vst::ppqPosValid | vst::tempoValid | vst::barsValid |
                               vst::cyclePosValid | vst::timeSigValid | vst::smpteValid | vst::clockValid;
    EXPECT_EQ(host.requestedTimeFlags, wanted);
}
} // namespace

int main(int argc, char** argv)
{
    ravo::test::isolateUserFolders();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// A host that scans for both formats must find the VST2 entry points in RAVO.so and no
// VST3 one (the VST2 module once compiled the VST3 wrapper too and exported its entries),
// and nothing else of ours or the framework's, which could bind to another module's copies.
TEST(Vst2Module, OffersItsVst2EntryPointsAndNothingElse)
{
    void* module = dlopen(RAVO_VST2_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    for (const char* vst2Entry : {"VSTPluginMain", "main"})
        EXPECT_NE(dlsym(module, vst2Entry), nullptr) << vst2Entry;
    for (const char* hidden : {"GetPluginFactory", "ModuleEntry", "ModuleExit", "juceGetPluginFactory",
                               "_Z18createPluginFilterv", "_Z21getSharedDataInstancev"})
        EXPECT_EQ(dlsym(module, hidden), nullptr) << hidden;
    dlclose(module);
}
