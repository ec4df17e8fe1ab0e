// The whole processor makes sound: tuning at the usual host rates, notes that end,
// no allocation in a busy block and finite output whatever the parameters say.
#include "ProcessorTestSupport.h"
#include "support/AllocationCounter.h"

#include <random>
#include <string>

namespace
{
using ravo::test::ProcessorRig;

class ProcessorTuning : public ::testing::TestWithParam<double>
{
};

TEST_P(ProcessorTuning, NoteA4SoundsAt440HzWithTuneCentred)
{
    const double rate = GetParam();
    ProcessorRig rig(rate, 512);
    rig.setOn("DCO Saw", true);
    rig.setOn("DCO Pulse", false);
    rig.set("Tune", 0.5f);
    rig.set("VCF Frequency", 0.6f);
    rig.set("VCF Resonance", 0.0f);
    rig.noteOn(69);

    const auto out = rig.render(rig.samples(1.6));
    const auto start = static_cast<size_t>(rig.samples(0.4));
    ASSERT_GT(ravo::test::rms(out, start), 1e-3) << "the note is silent";

    const double hz = ravo::test::measureFrequency(out, start, out.size(), rate);
    EXPECT_NEAR(ravo::test::cents(hz, 440.0), 0.0, 0.1) << "measured " << hz << " Hz at " << rate;
}

INSTANTIATE_TEST_SUITE_P(HostRates, ProcessorTuning, ::testing::Values(44100.0, 48000.0, 96000.0),
                         [](const auto& info)
                         { return "At" + std::to_string(static_cast<int>(info.param)) + "Hz"; });

TEST(ProcessorSound, ReleasedNoteDecaysToSilenceAndFreesItsVoice)
{
    ProcessorRig rig;
    rig.noteOn(60);
    const auto held = rig.render(rig.samples(0.3));
    EXPECT_GT(ravo::test::rms(held, held.size() / 2), 1e-3);

    rig.noteOff(60);
    const auto tail = rig.render(rig.samples(3.0));
    const auto lastTenth = tail.size() - static_cast<size_t>(rig.samples(0.1));
    EXPECT_LT(ravo::test::peak(tail, lastTenth), 1e-5f);

    auto& engine = rig.engine();
    for (int i = 0; i < ravo::SynthEngine::maxVoices; ++i)
        EXPECT_EQ(engine.voices[i].isActive(), 0) << "voice " << i;
}

TEST(ProcessorSound, BusyBlockAllocatesNothing)
{
    ProcessorRig rig(48000.0, 256);
    rig.setIndex("Voices", 2); // 8 voices
    rig.setOn("Chorus I", true);
    rig.setOn("Chorus II", true);
    for (const auto* name : {"Drive Enable", "Echo Enable", "Phaser Enable", "Spring Enable"})
        rig.setOn(name, true);
    rig.proc().setBackgroundNoise(3);
    rig.proc().setSoftClip(true);

    const int chord[] = {48, 52, 55, 60, 64, 67, 71, 74};
    for (const int note : chord)
        rig.noteOn(note);
    for (int b = 0; b < 20; ++b)
        rig.renderBlock();
    ASSERT_EQ(rig.gatedNotes().size(), 8u);

    ravo::test::AllocationCounter counter;
    counter.start();
    for (int b = 0; b < 100; ++b)
    {
        // A key moves now and then, as in a real performance; the MIDI buffer has room.
        if (b % 25 == 0)
        {
            rig.noteOff(chord[b / 25]);
            rig.noteOn(chord[b / 25], 90, 17);
        }
        rig.renderBlock();
    }
    counter.stop();
    EXPECT_TRUE(counter.clean()) << counter.allocations() << " allocations, " << counter.frees() << " frees";
}

// Every parameter at one extreme, then the other, then at random: the output stays a
// number and stays within reason, with hiss, chorus and all effects in play.
TEST(ProcessorSound, OutputStaysFiniteUnderExtremeSettings)
{
    std::mt19937 random(1234);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);

    ProcessorRig rig(44100.0, 512);
    rig.proc().setBackgroundNoise(6);
    auto& all = rig.params().all;

    const auto renderWith = [&](const char* label, auto valueFor)
    {
        for (auto* p : all)
            p->setValueNotifyingHost(valueFor());
        // "Bypass" off silences everything, which would prove nothing here.
        rig.setOn("Bypass", true);
        for (const int note : {24, 60, 61, 96, 127})
            rig.noteOn(note, 127);
        const auto out = rig.render(rig.samples(1.0));
        for (const int note : {24, 60, 61, 96, 127})
            rig.noteOff(note);
        std::vector<float> right;
        const auto tail = rig.render(rig.samples(0.5), &right);

        EXPECT_TRUE(ravo::test::allSamplesFinite(out) && ravo::test::allSamplesFinite(tail) &&
                    ravo::test::allSamplesFinite(right))
            << label;
        EXPECT_LT(std::max(ravo::test::peak(out), ravo::test::peak(tail)), 10.0f) << label;
    };

    renderWith("all at 0", [] { return 0.0f; });
    renderWith("all at 1", [] { return 1.0f; });
    for (int round = 0; round < 4; ++round)
        renderWith("random", [&] { return unit(random); });
}
} // namespace
