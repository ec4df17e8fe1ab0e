/*
 * Turns the keys held on a MIDI keyboard into a stepped stream of note-on and note-off messages.
 * The messages go into a byte-indexed ring that the caller drains with popMessage.
 * handleMidiMessage keeps the key list in press order and the held bit set, and tracks keys
 * released under the sustain pedal (deferred) or under latch (latched). tick runs once per chunk:
 * advanceClock decides from the free-running phase, the internal tempo or the host position
 * whether a step falls in the chunk. If one does, tick stops the previous step's notes and plays
 * either the next single note or the whole chord shifted by the current octave. Settings arrive
 * through setParameter slots, each kept both as a float and truncated to an int.
 */
#include "engine/arp.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace ravo
{
namespace
{
// Step lengths in 1/96 beat, shortest first; step index i selects entry 23 - i.
constexpr int stepLengthTicks[24] = {6,  8,   9,   12,  16,  18,  24,  32,  36,  48,  64,   72,
                                     96, 128, 144, 192, 256, 288, 384, 512, 576, 768, 1024, 1152};
constexpr double ticksPerBeat = 96.0;

// Beats per 16-sample chunk at 1 bpm and 1 Hz: beats per chunk = tempo × this / host rate.
constexpr double chunkBeatsPerBpmHz = 0.26666666666666666;
// One full turn of the 32-bit free-running phase is one step.
constexpr double phaseSpan = 4294967296.0; // 2^32
constexpr float minimumFreeRateHz = 0.01f;

// Status bytes with the channel bits zero, so every queued message goes out on the first MIDI
// channel; the second line holds the standard controller numbers.
constexpr uint8_t noteOff = 0x80, noteOn = 0x90, controller = 0xB0;
constexpr uint8_t sustainPedal = 64, allSoundOff = 120, resetControllers = 121, allNotesOff = 123;

// Default slot values before the engine sets its own.
constexpr float initialSlots[Arpeggiator::slotCount] = {0, 0, 0, 0, 0, 0, 0, 2, 12, 8, 0};

int popCount(uint64_t w) noexcept
{
    int n = 0;
    // Each pass clears the lowest set bit, so the loop runs once per set bit.
    for (; w != 0; w &= w - 1)
        ++n;
    return n;
}
} // namespace

Arpeggiator::Arpeggiator()
{
    for (int i = 0; i < slotCount; ++i)
    {
        slotValue[i] = initialSlots[i];
        slotInt[i] = static_cast<int>(initialSlots[i]);
    }
    updateBeatsPerChunk();
    updateFreeIncrement();
}

// Index 0 selects 1152 ticks (12 beats), index 11 selects 96 ticks (1 beat) and index 23 selects 6
// ticks (1/16 beat). Out-of-range indices are clamped.
double Arpeggiator::stepLengthBeats(int index) noexcept
{
    return stepLengthTicks[23 - std::clamp(index, 0, 23)] / ticksPerBeat;
}

void Arpeggiator::setParameter(int slot, float v)
{
    if (slot < 0 || slot >= slotCount)
        return;
    slotValue[slot] = v;
    // The int view truncates towards zero, so 1.9 acts as 1 in every switch on slotInt.
    slotInt[slot] = static_cast<int>(v);

    switch (slot)
    {
    case onSlot:
        if (slotInt[onSlot] == 1)
        {
            // Turning on queues an all-notes-off and sets freePhase to its maximum, so the next
            // free-running addition wraps and steps at once. With the internal clock, the beat
            // position also restarts at 0.
            queueMessage(controller, allNotesOff, 0);
            freePhase = 0xFFFFFFFFu;
            if (slotInt[clockSlot] == internalClock)
                position = nextStep = 0.0;
        }
        else if (slotInt[onSlot] == 0)
        {
            // Switching off silences every voice in the engine, which then replays the
            // held keys; a later note-off for our last note would cut one of them.
            sounding.clear();
            lastNote = -1;
        }
        break;
    case clockSlot:
        if (slotInt[clockSlot] == internalClock)
        {
            // Changing to the internal clock adopts the tempo slot; until then the host tempo from
            // syncToHost was in use.
            tempo = slotValue[tempoSlot];
            updateBeatsPerChunk();
        }
        break;
    case latchSlot:
        if (v == 0.0f)
            releaseLatchedKeys();
        break;
    case modeSlot:
        direction = directionForMode();
        break;
    case stepSlot:
        // The next advanceClock realigns nextStep onto the new step grid.
        resync = true;
        break;
    case freeRateSlot:
        updateFreeIncrement();
        break;
    case tempoSlot:
        if (slotInt[clockSlot] == internalClock)
        {
            tempo = v;
            updateBeatsPerChunk();
        }
        break;
    default:
        break;
    }
}

void Arpeggiator::setSampleRate(float hostSampleRate)
{
    hostRate = hostSampleRate;
    resync = true;
    // Both rates are per chunk, so both are recomputed for the new host rate.
    updateFreeIncrement();
    // The internal tempo would otherwise run at the old rate's speed until it is set again.
    updateBeatsPerChunk();
}

void Arpeggiator::setHostLoop(double start, double end, bool isLooping)
{
    loopStart = start;
    loopEnd = end;
    looping = isLooping;
}

void Arpeggiator::syncToHost(double ppq, double hostBpm, bool isPlaying)
{
    // Every clock except the internal one takes the host tempo. The position follows the host only
    // while the host plays and the clock is hostClock.
    if (slotInt[clockSlot] != internalClock)
    {
        tempo = static_cast<float>(hostBpm);
        updateBeatsPerChunk();
    }
    playing = isPlaying;
    if (playing && slotInt[clockSlot] == hostClock)
        position = ppq;
}

bool Arpeggiator::handleMidiMessage(const uint8_t* msg)
{
    // The channel nibble is dropped, so messages on every channel are handled alike.
    const int status = msg[0] & 0xF0;
    const int key = msg[1] & 127;
    const int data2 = msg[2];
    const bool on = slotInt[onSlot] != 0;

    // A note-on with velocity 0 skips this branch and is handled below as a note-off.
    if (status == noteOn && data2 > 0)
    {
        // Every key still in the list was released under the pedal: the new key replaces them.
        if (length > 0 && length <= deferredCount)
            releaseDeferredKeys();

        // The first key after silence restarts the pattern, unless the host is playing under
        // hostClock, where the position comes from the host.
        if (length == 0 && lastNote < 0)
        {
            restart = true;
            freePhase = 0xFFFFFFFFu; // the next free-running tick steps at once
            if (!(playing && slotInt[clockSlot] == hostClock))
                position = nextStep = 0.0;
        }

        // When every listed key is only latched, a new press starts a fresh chord instead of
        // adding to the old one.
        if (slotInt[latchSlot] != 0 && length <= latchedCount)
            forgetAllKeys();

        // Removing first moves a re-pressed key to the end of the press order instead of listing
        // it twice.
        removeKey(key);
        held.add(key);
        order[length] = static_cast<uint8_t>(key);
        velocity[key] = static_cast<uint8_t>(data2);
        lastVelocity = static_cast<uint8_t>(data2);
        if (length < maxHeldKeys)
            ++length;

        // A down pattern still at index 0 jumps to the last list entry, so it starts from there.
        if (slotInt[modeSlot] == down && length > 2 && stepIndex == 0)
            stepIndex = length - 1;
        return on;
    }

    if (status == noteOff || status == noteOn)
    {
        if (pedal)
        {
            // A key released under the pedal is recorded once and counted once, however many
            // note-offs arrive.
            if (!deferred.contains(key))
            {
                deferred.add(key);
                ++deferredCount;
            }
        }
        else
        {
            releaseKey(key);
        }
        return on;
    }

    if (status == controller)
    {
        switch (msg[1])
        {
        case sustainPedal:
            pedal = data2 != 0;
            if (pedal)
                return on;
            // Releasing the pedal lets go of every key released while it was down.
            releaseDeferredKeys();
            return false;
        case allSoundOff:
        case allNotesOff:
            forgetAllKeys();
            stopSoundingNotes();
            queueMessage(controller, resetControllers, 0);
            return false;
        case resetControllers:
            // The pedal goes to where "Hold" puts it; keys released under a held Hold stay.
            pedal = hold;
            if (!pedal)
                releaseDeferredKeys();
            return false;
        default:
            break;
        }
    }
    return false;
}

void Arpeggiator::tick()
{
    bool barReset = false;
    if (!advanceClock(barReset))
        return;

    // Each step first stops the previous step's notes. With no keys or the arpeggiator off, a step
    // only silences.
    stopSoundingNotes();
    if (length > 0 && slotInt[onSlot] != 0)
    {
        if (slotInt[orderSlot] == chordOrder)
            playChord(barReset);
        else
            playSingleNote(barReset);
    }
}

bool Arpeggiator::advanceClock(bool& barReset) noexcept
{
    const int clock = slotInt[clockSlot];
    if (clock == freeClock)
    {
        // The unsigned addition wraps modulo 2^32; a sum smaller than the increment means it
        // wrapped. Example: an increment of 2^30 steps once every 4 chunks.
        freePhase += freeIncrement;
        return freePhase < freeIncrement; // the phase wrapped
    }

    const double stepBeats = stepLengthBeats(slotInt[stepSlot]);

    if (resync)
    {
        // Snaps down to the grid, then forward past the position. Example: nextStep 1.3 with
        // 0.5-beat steps becomes 1.0, and then 1.5 if the position is already 1.2.
        nextStep -= std::fmod(nextStep, stepBeats);
        if (nextStep < position)
            nextStep += stepBeats;
        resync = false;
    }

    double old = position;
    position += beatsPerChunk;

    if (looping && clock == hostClock && position >= loopEnd)
    {
        // Shifts the old position, the new position and the pending step back by the loop length
        // together, so the comparison below keeps working across the loop point.
        const double span = loopEnd - loopStart;
        nextStep -= span;
        position -= span;
        old -= span;
    }

    // A step far ahead (after a jump back of the position) is brought back onto the grid.
    if (nextStep - old > stepBeats && nextStep != 0.0)
        nextStep = std::ceil(old / stepBeats) * stepBeats;

    // A step fires in the chunk that begins at or after nextStep.
    if (old < nextStep)
        return false;

    const int reset = slotInt[barResetSlot];
    const int64_t stepIn256ths = static_cast<int64_t>(nextStep * 256.0);
    // The mask holds 512 << reset 256ths, that is 4, 8 or 16 beats for reset 1, 2 or 3. A step
    // landing on such a multiple, or on beat 0, is a bar reset.
    barReset = (reset != 0 && (stepIn256ths & ((int64_t{512} << reset) - 1)) == 0) || nextStep == 0.0;

    double following = nextStep + stepBeats;
    if (reset != 0)
    {
        // No step crosses the reset line: every 4, 8 or 16 beats.
        const int64_t barBeats = int64_t{1} << (reset + 1);
        const auto whole = static_cast<int64_t>(nextStep);
        // Floor division that also rounds down for negative beats, so steps before 0 find the
        // right bar.
        const int64_t barIndex = whole >= 0 ? whole / barBeats : -((-whole + barBeats - 1) / barBeats);
        // Example: reset 1, nextStep 3.5 and 1-beat steps: following is capped from 4.5 to 4.
        following = std::min(following, static_cast<double>((barIndex + 1) * barBeats));
    }
    if (following <= position)
        following = std::ceil(position / stepBeats) * stepBeats;
    nextStep = following;
    return true;
}

void Arpeggiator::playSingleNote(bool barReset) noexcept
{
    const int mode = slotInt[modeSlot];
    const int range = std::max(0, slotInt[rangeSlot]);
    int key = 0;

    if (mode == random)
    {
        const uint32_t r = randomState;
        // Index and octave come from different bits of the state, and the state advances by
        // multiplying it by 1023.
        stepIndex = static_cast<int>((r >> 24) % static_cast<uint32_t>(length));
        octave = static_cast<int>(((r * 33u) >> 24) % static_cast<uint32_t>(range + 1));
        randomState = r * 1023u;
        key = order[stepIndex];
    }
    else
    {
        if (barReset || restart)
        {
            restart = false;
            stepIndex = 0;
            octave = 0;
            direction = directionForMode();
        }
        else
        {
            // Example for up mode with 3 keys and range 1: indices 0, 1, 2 at octave 0, then 0, 1,
            // 2 at octave 1, then back to octave 0.
            int next = stepIndex + direction;
            if (next < 0)
            {
                if (mode == upDown)
                {
                    // up-down at the bottom of octave 0 turns upward; above octave 0 it drops an
                    // octave and restarts from the last entry.
                    if (octave < 1)
                    {
                        direction = 1;
                        next = stepIndex + 1;
                    }
                    else
                    {
                        --octave;
                        next = length - 1;
                    }
                }
                else
                {
                    next = length - 1;
                    octave = octave < 1 ? range : octave - 1;
                }
            }
            if (next >= length)
            {
                if (mode == upDown)
                {
                    // At the top turn down; the top note is not repeated.
                    if (octave >= range)
                    {
                        direction = -1;
                        next = stepIndex - 1;
                        if (next < 0)
                        {
                            octave = std::max(0, octave - 1);
                            next = 0;
                        }
                    }
                    else
                    {
                        ++octave;
                        next = 0;
                    }
                }
                else
                {
                    octave = octave >= range ? 0 : octave + 1;
                    next = 0;
                }
            }
            // Guards against the list having shrunk since the last step.
            stepIndex = next < length ? next : 0;
        }
        // playOrder walks keys in press order; the other orders walk them by pitch.
        key = slotInt[orderSlot] == playOrder ? order[stepIndex] : nthLowestHeldKey(stepIndex);
    }

    int note = key + 12 * octave;
    // Notes transposed past 127 fold down an octave at a time.
    while (note > 127)
        note -= 12;
    lastNote = note;
    queueMessage(noteOn, static_cast<uint8_t>(note), static_cast<uint8_t>(noteVelocity(key)));
    sounding.add(note);
}

void Arpeggiator::playChord(bool barReset) noexcept
{
    const int mode = slotInt[modeSlot];
    const int range = std::max(0, slotInt[rangeSlot]);

    if (mode == random)
    {
        octave = static_cast<int>((randomState >> 24) % static_cast<uint32_t>(range + 1));
        randomState *= 31u;
    }

    if (barReset || restart)
    {
        restart = false;
        stepIndex = 0;
        octave = 0;
        direction = directionForMode();
    }
    else
    {
        // In chord mode the octave walks instead of the index; every key sounds on every step.
        int next = octave + direction;
        if (next < 0)
        {
            if (mode == upDown)
            {
                direction = -direction;
                // up-down bounces at the bottom to octave 1, or to 0 when the range is 0, and at
                // the top to range − 1.
                next = std::min(1, range);
            }
            else
            {
                next = range;
            }
        }
        if (next > range)
        {
            next = 0;
            if (mode == upDown)
            {
                direction = -direction;
                next = std::max(0, range - 1);
            }
        }
        octave = next;
    }

    for (int i = 0; i < length; ++i)
    {
        const int key = order[i];
        int note = key + 12 * octave;
        while (note > 127)
            note -= 12; // folds into 116..127
        queueMessage(noteOn, static_cast<uint8_t>(note), static_cast<uint8_t>(noteVelocity(key)));
        sounding.add(note);
    }
}

int Arpeggiator::noteVelocity(int key) const noexcept
{
    // Velocity mode 1 gives each key its own press velocity; any other mode uses the latest
    // press's velocity for all.
    return slotInt[velocityModeSlot] == 1 ? velocity[key & 127] : lastVelocity;
}

int Arpeggiator::nthLowestHeldKey(int n) const noexcept
{
    for (int w = 0; w < 2; ++w)
    {
        // Counts keys per 64-key word to find the word holding the n-th lowest. Example: keys 60,
        // 64 and 67 with n = 1: word 0 holds one key, so n becomes 0 and word 1 yields bit 0, key
        // 64.
        const int inWord = popCount(held.words[w]);
        if (n < inWord)
        {
            uint64_t bits = held.words[w];
            for (int i = 0; i < n; ++i)
                bits &= bits - 1; // drop the lowest set bit
            int bit = 0;
            while (((bits >> bit) & 1u) == 0)
                ++bit;
            return w * 64 + bit;
        }
        n -= inWord;
    }
    // More list entries than keys cannot happen; fall back to the press order.
    return order[0];
}

int Arpeggiator::directionForMode() const noexcept
{
    return slotInt[modeSlot] == down ? -1 : 1;
}

bool Arpeggiator::popMessage(uint8_t msg[3]) noexcept
{
    // Equal indices mean the queue is empty.
    if (readIndex == writeIndex)
        return false;
    const Message& m = queue[readIndex];
    msg[0] = m.status;
    msg[1] = m.data1;
    msg[2] = m.data2;
    ++readIndex; // wraps at 256
    return true;
}

void Arpeggiator::queueMessage(uint8_t status, uint8_t data1, uint8_t data2) noexcept
{
    const auto after = static_cast<uint8_t>(writeIndex + 1);
    // One slot always stays free so that a full queue is told apart from an empty one.
    if (after == readIndex)
        return; // full: dropping one message beats losing the whole queue to a wrap
    queue[writeIndex] = {status, data1, data2, 0};
    writeIndex = after;
}

void Arpeggiator::stopSoundingNotes() noexcept
{
    // Note-offs go out in ascending note order, whatever order the notes started in.
    for (int note = 0; note < 128; ++note)
        if (sounding.contains(note))
            queueMessage(noteOff, static_cast<uint8_t>(note), 0);
    sounding.clear();
    lastNote = -1;
}

void Arpeggiator::forgetAllKeys() noexcept
{
    length = 0;
    deferred.clear();
    latched.clear();
    held.clear();
    deferredCount = 0;
    latchedCount = 0;
}

void Arpeggiator::removeKey(int key) noexcept
{
    int kept = 0;
    for (int i = 0; i < length; ++i)
        if (order[i] != key)
            order[kept++] = order[i];
    length = kept;

    // Clears the key from every set so that the deferred and latched counts stay equal to the set
    // sizes.
    held.remove(key);
    if (deferred.contains(key))
    {
        deferred.remove(key);
        --deferredCount;
    }
    if (latched.contains(key))
    {
        latched.remove(key);
        --latchedCount;
    }
    if (length == 0)
        forgetAllKeys();
}

void Arpeggiator::releaseKey(int key) noexcept
{
    if (slotInt[latchSlot] != 0)
    {
        // Under latch a released key stays in the list and is only marked, once.
        if (!latched.contains(key))
        {
            latched.add(key);
            ++latchedCount;
        }
        return;
    }
    removeKey(key);
}

void Arpeggiator::releaseDeferredKeys() noexcept
{
    // Iterates over a copy, since releaseKey can reach removeKey, which edits deferred during the
    // loop.
    const KeySet keys = deferred;
    deferred.clear();
    deferredCount = 0;
    for (int key = 0; key < 128; ++key)
        if (keys.contains(key))
            releaseKey(key);
}

void Arpeggiator::releaseLatchedKeys() noexcept
{
    // Copied for the same reason: removeKey edits latched.
    const KeySet keys = latched;
    latched.clear();
    latchedCount = 0;
    for (int key = 0; key < 128; ++key)
        if (keys.contains(key))
            removeKey(key);
}

void Arpeggiator::updateBeatsPerChunk() noexcept
{
    // Example: 120 bpm at 48000 Hz gives 120 × 0.26667/48000 ≈ 0.000667 beats per 16-sample chunk.
    beatsPerChunk = static_cast<double>(tempo) * chunkBeatsPerBpmHz / static_cast<double>(hostRate);
}

void Arpeggiator::updateFreeIncrement() noexcept
{
    const double rate = std::max(minimumFreeRateHz, slotValue[freeRateSlot]);
    const double chunkRate = static_cast<double>(hostRate) / samplesPerChunk;
    // Example: 4 Hz at 48000 Hz with 16-sample chunks is 3000 chunks/s, giving ≈ 5726623 per chunk
    // and a wrap every 750 chunks. The cap at 2^31 − 1 keeps the signed conversion in range.
    const double step = std::min(rate * phaseSpan / chunkRate, 2147483647.0);
    freeIncrement = static_cast<uint32_t>(static_cast<int32_t>(step));
}
} // namespace ravo
