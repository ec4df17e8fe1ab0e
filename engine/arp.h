#pragma once

#include <cstdint>

namespace ravo
{
// The engine's arpeggiator. It watches every key, pedal and all-notes message that reaches
// the engine from outside and keeps its own list of held keys. While it is on it consumes
// the keys and plays them back as a pattern, writing the notes it plays as MIDI messages
// into a 256-entry queue that the engine drains once per host-rate chunk of 16 samples.
//
// Audio thread only (or while the host holds processing), like the engine that owns it.
class Arpeggiator final
{
public:
    // Parameter slots for setParameter.
    enum Slot : int
    {
        onSlot = 0,           // 0 off, 1 on
        clockSlot = 1,        // 0 free, 1 internal tempo, 2 host
        latchSlot = 2,        // 0 off, 1 on
        velocityModeSlot = 3, // 0 last played velocity, 1 each key's own
        modeSlot = 4,         // 0 down, 1 up and down, 2 up, 3 random
        orderSlot = 5,        // 0 pitch, 1 play order, 2 chord
        rangeSlot = 6,        // extra octaves, 0..3
        stepSlot = 7,         // step length index, 0..23
        freeRateSlot = 8,     // free rate in Hz
        barResetSlot = 9,     // 0 off, 1, 2, 3: every 4, 8, 16 beats
        tempoSlot = 10,       // internal tempo in beats per minute
        slotCount = 11
    };

    enum Clock : int
    {
        freeClock = 0,
        internalClock = 1,
        hostClock = 2
    };

    enum Mode : int
    {
        down = 0,
        upDown = 1,
        up = 2,
        random = 3
    };

    enum NoteOrder : int
    {
        pitchOrder = 0,
        playOrder = 1,
        chordOrder = 2
    };

    // One generated MIDI message.
    struct Message
    {
        uint8_t status = 0, data1 = 0, data2 = 0, spare = 0;
    };

    static constexpr int queueSize = 256;
    static constexpr int samplesPerChunk = 16; // host samples per tick
    static constexpr int maxHeldKeys = 127;

    Arpeggiator();

    // Stores a slot's value and carries out its side effect. Out-of-range slots are ignored.
    void setParameter(int slot, float value);
    // The "Hold" switch: a reset of the controllers leaves the pedal down while it is on.
    void setHold(bool on) noexcept { hold = on; }
    // The host sample rate (from the engine's prepare).
    void setSampleRate(float hostSampleRate);
    // The host's loop (start and end in quarter notes); looping is false when the host
    // does not loop. Written by the processor before syncToHost.
    void setHostLoop(double start, double end, bool isLooping);
    // Takes the host tempo (unless the internal tempo clocks the pattern), the playing
    // flag and, while playing with the host clock, the song position in quarter notes.
    void syncToHost(double ppq, double hostBpm, bool isPlaying);

    // Offers a message from outside; returns true when the arpeggiator consumes it (the
    // engine then ignores it).
    bool handleMidiMessage(const uint8_t* msg);

    // One host-rate chunk: advances the clock and plays a step when one is due.
    void tick();

    // Takes the oldest queued message; false when the queue is empty.
    bool popMessage(uint8_t msg[3]) noexcept;
    bool hasQueuedMessages() const noexcept { return readIndex != writeIndex; }

    // The held keys in press order, their recorded velocities and the pedal state: the
    // engine replays them when the arpeggiator is switched off.
    int getHeldCount() const noexcept { return length; }
    int getHeldKey(int index) const noexcept { return order[index & 127]; }
    int getKeyVelocity(int key) const noexcept { return velocity[key & 127]; }
    bool isPedalDown() const noexcept { return pedal; }

    bool isOn() const noexcept { return slotInt[onSlot] != 0; }
    float getSlot(int slot) const noexcept { return slotValue[slot]; }
    int getLastNote() const noexcept { return lastNote; }
    double getPosition() const noexcept { return position; }
    double getNextStep() const noexcept { return nextStep; }
    float getTempo() const noexcept { return tempo; }
    double getBeatsPerChunk() const noexcept { return beatsPerChunk; }

    // The step length in beats for a step index (0..23).
    static double stepLengthBeats(int stepIndex) noexcept;

private:
    // 128 keys as two 64-bit words.
    struct KeySet
    {
        uint64_t words[2] = {0, 0};

        bool contains(int key) const noexcept { return ((words[key >> 6] >> (key & 63)) & 1u) != 0; }
        void add(int key) noexcept { words[key >> 6] |= uint64_t{1} << (key & 63); }
        void remove(int key) noexcept { words[key >> 6] &= ~(uint64_t{1} << (key & 63)); }
        void clear() noexcept { words[0] = words[1] = 0; }
        bool empty() const noexcept { return (words[0] | words[1]) == 0; }
    };

    void queueMessage(uint8_t status, uint8_t data1, uint8_t data2) noexcept;
    void stopSoundingNotes() noexcept;
    void forgetAllKeys() noexcept;
    void removeKey(int key) noexcept;
    void releaseKey(int key) noexcept;
    void releaseDeferredKeys() noexcept;
    void releaseLatchedKeys() noexcept;
    void updateBeatsPerChunk() noexcept;
    void updateFreeIncrement() noexcept;
    int directionForMode() const noexcept;
    int nthLowestHeldKey(int n) const noexcept;
    bool advanceClock(bool& barReset) noexcept;
    void playSingleNote(bool barReset) noexcept;
    void playChord(bool barReset) noexcept;
    int noteVelocity(int key) const noexcept;

    float slotValue[slotCount] = {};
    int slotInt[slotCount] = {};

    KeySet deferred; // released while the pedal is down
    KeySet latched;  // released while latch is on
    KeySet held;     // every key in the list, by pitch
    KeySet sounding; // notes started by the pattern and not yet stopped

    uint8_t order[128] = {}; // held keys in press order
    int length = 0;
    uint8_t velocity[128] = {}; // last velocity of each key
    uint8_t lastVelocity = 64;
    int deferredCount = 0;
    int latchedCount = 0;

    uint32_t randomState = 0x33445577u;

    float tempo = 120.0f;
    float hostRate = 44100.0f;
    double beatsPerChunk = 0.0;
    double position = 0.0; // beats
    double nextStep = 0.0; // beats
    double loopStart = 0.0, loopEnd = 0.0;
    bool looping = false;
    bool resync = false;
    bool playing = true;
    uint32_t freePhase = 0;
    uint32_t freeIncrement = 0;

    int stepIndex = 0;
    int octave = 0;
    int direction = 0;
    int lastNote = -1;
    bool restart = false;

    bool pedal = false;
    bool hold = false; // "Hold" is on

    Message queue[queueSize];
    uint8_t writeIndex = 0, readIndex = 0;
};
} // namespace ravo
