/*
 * Checks how the engine hands keys to voices by driving it through the test helpers (note on and
 * off, controllers, raw MIDI bytes, rendering) and then reading voice fields directly. Most tests
 * build a fresh engine and play keys with renders in between so the envelopes move on. They then
 * compare note, gate, envelope stage and level against what allocation, stealing, legato,
 * retrigger, the pedal and switching the arpeggiator off should leave behind. The held-note stack
 * is also tested on its own, without an engine.
 */
#include "EngineTestHelpers.h"

#include <gtest/gtest.h>

#include <set>

using namespace ravo;
using namespace ravo::test;

namespace
{
// Returns the lowest-indexed voice playing the key with its gate open, or -1; a voice that has let
// go of its gate is not found, even while its release still sounds.
int voiceOf(const SynthEngine& e, int key)
{
    for (int i = 0; i < e.voiceCount; ++i)
        if (e.voices[i].note == key && e.voices[i].gate > 0.0f)
            return i;
    return -1;
}

// The slow envelope settings keep each stage running through the short renders between events, so
// tests can catch voices mid-attack or mid-release with a level above zero.
std::unique_ptr<SynthEngine> longEnvelopeEngine()
{
    auto e = makeEngine();
    e->setParameter(EngineParam::vcaMode, 1.0f); // amplifier follows envelope 1
    e->setParameter(EngineParam::envA, 8.0f);
    e->setParameter(EngineParam::envD, 8.0f);
    e->setParameter(EngineParam::envS, 8.0f);
    e->setParameter(EngineParam::envR, 9.0f);
    return e;
}
} // namespace

// The test rebuilds the steal score itself: envelope stage as a number plus the current amplifier
// level, lowest wins, and ties go to the lower index. The ASSERT checks that one of the two
// released keys scores lowest before the seventh key is played.
TEST(NoteAllocation, SeventhKeyOfSixVoicesStealsLowestStagePlusLevel)
{
    auto e = longEnvelopeEngine();
    e->setParameter(EngineParam::poly, 6.0f);
    for (int key = 60; key < 66; ++key)
    {
        noteOn(*e, key);
        render(*e, 512);
    }
    // Releasing 63 a full render before 61 leaves the two released voices at different amplifier
    // levels, so the score has a single lowest voice rather than a tie.
    noteOff(*e, 63);
    render(*e, 512);
    noteOff(*e, 61);
    render(*e, 64);

    int expected = -1;
    float best = 0.0f;
    for (int i = 0; i < 6; ++i)
    {
        const float score = static_cast<float>(e->voices[i].env1.stage) + e->voices[i].vcaCurrent;
        if (expected < 0 || score < best)
        {
            expected = i;
            best = score;
        }
    }
    ASSERT_TRUE(e->voices[expected].note == 61 || e->voices[expected].note == 63);

    noteOn(*e, 66);
    EXPECT_EQ(voiceOf(*e, 66), expected);
    EXPECT_EQ(e->voices[expected].env1.stage, EnvelopeStage::Attack); // restarted from its level
}

// A key repeated during its own release must reuse the same voice and restart the attack without
// resetting the envelope; the level is compared for exact equality, so any reset to zero fails.
TEST(NoteAllocation, SameKeyRestartsItsOwnVoiceFromItsLevel)
{
    auto e = longEnvelopeEngine();
    noteOn(*e, 60);
    render(*e, 2048);
    const int first = voiceOf(*e, 60);
    noteOff(*e, 60);
    render(*e, 256);
    const float level = e->voices[first].env1.level;
    ASSERT_GT(level, 0.0f);
    ASSERT_EQ(e->voices[first].env1.stage, EnvelopeStage::Release);

    noteOn(*e, 60);
    EXPECT_EQ(voiceOf(*e, 60), first);
    EXPECT_EQ(e->voices[first].env1.stage, EnvelopeStage::Attack);
    EXPECT_EQ(e->voices[first].env1.level, level);
}

// Unison 2 plays one key on three voices with detunes -1, 0 and 1; a multiset is used so that two
// voices with the same detune fail the test.
TEST(NoteAllocation, UnisonTwoTakesThreeDetunedVoices)
{
    auto e = makeEngine();
    e->setParameter(EngineParam::unison, 2.0f);
    noteOn(*e, 60);
    std::multiset<float> detunes;
    for (const auto& v : e->voices)
        if (v.gate > 0.0f && v.note == 60)
            detunes.insert(v.detune);
    EXPECT_EQ(detunes, (std::multiset<float>{-1.0f, 0.0f, 1.0f}));
}

// A voice this note-on has already taken scores lowest once restarted (Attack is below
// StartAttack); it must not be chosen again for another unison slot.
TEST(NoteAllocation, StealingNeverTakesTheSameVoiceTwice)
{
    auto e = makeEngine();
    e->setParameter(EngineParam::poly, 6.0f);
    for (int key = 60; key < 66; ++key)
        noteOn(*e, key); // six voices in StartAttack, none rendered yet
    // Unison is switched on only after the six keys, so each of them took one voice; key 70 then
    // needs three voices, all stolen from voices in StartAttack.
    e->setParameter(EngineParam::unison, 2.0f);
    noteOn(*e, 70);

    std::set<int> taken;
    for (int i = 0; i < e->voiceCount; ++i)
        if (e->voices[i].note == 70)
            taken.insert(i);
    EXPECT_EQ(taken.size(), 3u);
}

// In mode 1 with attack at zero, the envelope reaches DecaySustain within 1024 samples. A second
// key only moves the note and glide pitch, and releasing it falls back to key 60 with the gate
// still up and no restart.
TEST(NoteAllocation, MonophonicLegatoMovesPitchWithoutRestarting)
{
    auto e = longEnvelopeEngine();
    e->setParameter(EngineParam::mode, 1.0f);
    e->setParameter(EngineParam::envA, 0.0f);
    noteOn(*e, 60);
    render(*e, 1024);
    ASSERT_EQ(e->voices[0].env1.stage, EnvelopeStage::DecaySustain);

    noteOn(*e, 64);
    EXPECT_EQ(e->voices[0].note, 64);
    EXPECT_EQ(e->voices[0].env1.stage, EnvelopeStage::DecaySustain);
    EXPECT_FALSE(e->voices[0].newNote);
    render(*e, 256);
    EXPECT_EQ(e->voices[0].glidePitch, 64.0f);

    noteOff(*e, 64);
    EXPECT_EQ(e->voices[0].note, 60);
    EXPECT_EQ(e->voices[0].env1.stage, EnvelopeStage::DecaySustain);
    EXPECT_EQ(e->voices[0].gate, 1.0f);
}

// With trigOff set, a new key restarts both envelopes on both unison voices (0 and 1) from their
// current level, and releasing it goes back to key 60 with another restart.
TEST(NoteAllocation, MonophonicRetriggerRestartsFromCurrentLevel)
{
    auto e = longEnvelopeEngine();
    e->setParameter(EngineParam::mode, 1.0f);
    e->setParameter(EngineParam::trigOff, 1.0f);
    e->setParameter(EngineParam::unison, 1.0f);
    noteOn(*e, 60);
    render(*e, 1024);
    const float level = e->voices[0].env1.level;

    noteOn(*e, 64);
    for (int j = 0; j < 2; ++j)
    {
        EXPECT_EQ(e->voices[j].note, 64);
        EXPECT_EQ(e->voices[j].env1.stage, EnvelopeStage::Attack);
        EXPECT_EQ(e->voices[j].env2.stage, EnvelopeStage::Attack);
    }
    EXPECT_EQ(e->voices[0].env1.level, level);

    noteOff(*e, 64);
    EXPECT_EQ(e->voices[0].note, 60);
    EXPECT_EQ(e->voices[0].env1.stage, EnvelopeStage::Attack);
}

TEST(NoteAllocation, PedalHoldsReleasedNotesUntilItGoesUp)
{
    auto e = longEnvelopeEngine();
    // Controller 64 is the sustain pedal: a key released while it is down keeps its gate and is
    // marked sustained in a stage ordered above Release, until the pedal goes up and the voice is
    // released.
    controller(*e, 64, 127);
    noteOn(*e, 60);
    render(*e, 256);
    noteOff(*e, 60);
    render(*e, 256);

    const int v = voiceOf(*e, 60);
    ASSERT_GE(v, 0);
    EXPECT_TRUE(e->voices[v].sustained);
    EXPECT_GT(e->voices[v].env1.stage, EnvelopeStage::Release);

    controller(*e, 64, 0);
    EXPECT_EQ(e->voices[v].gate, 0.0f);
    EXPECT_EQ(e->voices[v].env1.stage, EnvelopeStage::Release);
}

// All notes off with the pedal held by "Hold" marks the sounding voices as sustained,
// and they go on sounding after the chunks that follow (the reset of the controllers
// that the arpeggiator queues leaves the pedal with Hold); all sound off silences every
// voice at once.
TEST(NoteAllocation, AllNotesOffRespectsThePedalAndAllSoundOffSilences)
{
    auto e = longEnvelopeEngine();
    e->setParameter(EngineParam::hold, 1.0f);
    noteOn(*e, 60);
    noteOn(*e, 64);
    render(*e, 256);

    // Controller 123 empties the held-note list; the 0.2 s render then shows the pedal state
    // survives the chunks that follow, and the peak over the later audio shows both voices still
    // sounding.
    controller(*e, 123, 0);
    EXPECT_EQ(e->heldNotes.length, 0);
    const auto after = render(*e, samplesFor(*e, 0.2));
    EXPECT_TRUE(e->sustainOn);
    EXPECT_EQ(e->sustainedCount, 2);
    for (int key : {60, 64})
    {
        const int v = voiceOf(*e, key);
        ASSERT_GE(v, 0) << key;
        EXPECT_TRUE(e->voices[v].sustained) << key;
        EXPECT_GT(e->voices[v].env1.stage, EnvelopeStage::Release) << key;
    }
    EXPECT_GT(peak(after, after.size() / 2), 0.01f);

    // Controller 120 must clear every voice at once, and they must stay off after a further
    // render, while Hold keeps the pedal flag set.
    controller(*e, 120, 0);
    for (auto& v : e->voices)
        EXPECT_EQ(v.isActive(), 0);
    render(*e, 2048);
    for (auto& v : e->voices)
        EXPECT_EQ(v.isActive(), 0);
    EXPECT_TRUE(e->sustainOn) << "Hold is still on";
}

TEST(NoteAllocation, PitchBendAndModWheelScaling)
{
    auto e = makeEngine();
    const struct
    {
        int lsb, msb;
        float bend;
    } cases[] = {{0x00, 0x40, 0.0f}, {0x00, 0x00, -1.0f}, {0x7f, 0x7f, 8191.0f / 8192.0f}};
    for (const auto& c : cases)
    {
        send(*e, 0xe3, c.lsb, c.msb);
        EXPECT_EQ(e->pitchBend.load(), c.bend);
    }

    // Controller 1 at 127 scales to 127/128; controller 121, reset all controllers, then zeroes
    // both the mod wheel and the bend.
    controller(*e, 1, 127);
    EXPECT_EQ(e->modWheel.load(), 127.0f / 128.0f);
    controller(*e, 121, 0);
    EXPECT_EQ(e->modWheel.load(), 0.0f);
    EXPECT_EQ(e->pitchBend.load(), 0.0f);
}

TEST(NoteAllocation, KeyNumbersAreMaskedToSevenBits)
{
    auto e = makeEngine();
    send(*e, 0x90, 200, 100); // 200 & 127 = 72
    EXPECT_GE(voiceOf(*e, 72), 0);
    EXPECT_EQ(e->heldNotes.lastNote(), 72);
    // The note-off with the same out-of-range key is masked the same way, so it removes 72 from
    // the held list.
    send(*e, 0x80, 200, 0);
    EXPECT_EQ(e->heldNotes.length, 0);
}

TEST(NoteAllocation, HeldNoteStackKeepsPressOrder)
{
    HeldNoteStack s;
    s.push(60);
    s.push(64);
    // Pushing a key already held moves it to the top without adding a copy, so the length stays 2
    // and 60 is last; an empty stack reports -1.
    s.push(60);
    EXPECT_EQ(s.length, 2);
    EXPECT_EQ(s.lastNote(), 60);
    s.remove(60);
    EXPECT_EQ(s.lastNote(), 64);
    EXPECT_FALSE(s.isHeld(60));
    s.remove(64);
    EXPECT_EQ(s.lastNote(), -1);

    // The stack holds at most 127 keys; after 128 pushes the newest key, 127, is still held.
    for (int k = 0; k < 128; ++k)
        s.push(k);
    EXPECT_EQ(s.length, 127);
    EXPECT_TRUE(s.isHeld(127));
}

TEST(NoteAllocation, SwitchingTheArpeggiatorOffSustainsItsHeldKeys)
{
    auto e = makeEngine();
    e->setParameter(EngineParam::envS, 6.0f);
    e->setParameter(EngineParam::arpOn, 1.0f);
    noteOn(*e, 60);
    noteOn(*e, 67);
    render(*e, 2048);

    // Switching the arpeggiator off moves the voices of its held keys to JumpToSustain, marks them
    // sustained and empties the held list.
    e->setParameter(EngineParam::arpOn, 0.0f);
    for (int key : {60, 67})
    {
        const int v = voiceOf(*e, key);
        ASSERT_GE(v, 0) << key;
        EXPECT_EQ(e->voices[v].env1.stage, EnvelopeStage::JumpToSustain);
        EXPECT_TRUE(e->voices[v].sustained);
    }
    EXPECT_EQ(e->heldNotes.length, 0);

    noteOff(*e, 60); // the arpeggiator is off now, so the key releases its voice
    EXPECT_LT(voiceOf(*e, 60), 0);
    EXPECT_GE(voiceOf(*e, 67), 0);
}
