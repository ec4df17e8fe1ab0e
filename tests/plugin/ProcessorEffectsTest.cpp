// The processor's stages after the voices: background hiss, the chorus (its noise and
// its wet ramp) and the four effects in the user's order.
#include "EffectTestSupport.h"
#include "ProcessorTestSupport.h"
#include "support/RavoProcessorTestAccess.h"

#include "engine/SynthVoice.h"

#include <limits>

namespace
{
using ravo::test::ProcessorRig;

constexpr std::uint32_t warmUpSeed = 0x5eed1234u;

// A rig whose voices start exactly like every other rig built by this function, so that
// two of them render the same notes sample for sample. Chorus noise is off: its
// generator is seeded at random.
std::unique_ptr<ProcessorRig> twinRig(double rate = 48000.0, int block = 256)
{
    ravo::SynthVoice::forTestsSeedWarmUp(warmUpSeed);
    auto rig = std::make_unique<ProcessorRig>(rate, block);
    rig->set("Chorus Noise", 0.0f);
    rig->proc().setSoftClip(false);
    // The echo's wobble and noise and the hiss are random: twins start them alike.
    rig->proc().seedRandomGenerators(warmUpSeed);
    rig->prepare();
    return rig;
}

// ---------------------------------------------------------------------------------------
// Silence, hiss and chorus noise

class SilentPatch : public ::testing::TestWithParam<float>
{
};

// No notes, no hiss, chorus and effects off: both channels are exactly zero, whatever the
// chorus noise, which only ever reaches the chorus input.
TEST_P(SilentPatch, IsExactlyZeroOnBothChannels)
{
    ProcessorRig rig;
    rig.proc().setSoftClip(true);
    rig.set("Chorus Noise", GetParam());
    rig.render(rig.samples(0.05)); // the wet amount's first ramp down from its start value

    std::vector<float> right;
    const auto left = rig.render(rig.samples(0.5), &right);
    EXPECT_EQ(ravo::test::peak(left), 0.0f);
    EXPECT_EQ(ravo::test::peak(right), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(ChorusNoise, SilentPatch, ::testing::Values(0.15f, 1.0f),
                         [](const auto& info) { return info.param < 1.0f ? "Low" : "Full"; });

TEST(ProcessorChorusNoise, ReachesTheOutputThroughTheChorusOnly)
{
    ProcessorRig rig;
    rig.set("Chorus Noise", 1.0f);
    rig.setOn("Chorus I", true);
    rig.render(rig.samples(0.1));
    const auto out = rig.render(rig.samples(0.5));
    EXPECT_GT(ravo::test::rms(out), 1e-4) << "with the chorus on its noise is heard";
}

struct HissCase
{
    const char* name;
    float age, volume;
    int backgroundNoise;

    friend void PrintTo(const HissCase& c, std::ostream* out) { *out << c.name; }
};

class ProcessorHiss : public ::testing::TestWithParam<HissCase>
{
};

TEST_P(ProcessorHiss, LevelFollowsAgeVolumeAndSetting)
{
    const auto c = GetParam();

    ProcessorRig rig;
    rig.proc().setSoftClip(false);
    rig.set("Age", c.age);
    rig.set("Volume", c.volume);
    rig.prepare(); // the smoothers start at these values
    rig.proc().setBackgroundNoise(c.backgroundNoise);

    // The hiss source and a reference generator start from the same seed, so the level is
    // compared over the very same noise: pink noise's slow rows make the loudness of a few
    // seconds of it vary by about a decibel from one seed to the next.
    constexpr juce::int64 seed = 99;
    RavoProcessorTestAccess::hissNoise(rig.proc()).setSeed(seed);
    PinkNoise pink;
    pink.setSeed(seed);
    const int settle = rig.samples(0.1), measured = rig.samples(4.0);
    std::vector<float> reference(static_cast<size_t>(measured));
    for (int i = 0; i < settle; ++i)
        pink.next();
    for (auto& x : reference)
        x = pink.next();
    const double pinkRms = ravo::test::rms(reference);

    rig.render(settle);

    std::vector<float> right;
    const auto left = rig.render(measured, &right);
    EXPECT_EQ(left, right) << "the hiss is added before the left channel is copied";

    const double level = c.age * c.age * 0.0002 + 0.00001 + c.volume * c.volume * 0.00015;
    const double expected = c.backgroundNoise * level * pinkRms;
    EXPECT_NEAR(ravo::test::decibels(ravo::test::rms(left) / expected), 0.0, 0.05)
        << "measured " << ravo::test::rms(left) << ", expected " << expected;
}

INSTANTIATE_TEST_SUITE_P(Levels, ProcessorHiss,
                         ::testing::Values(HissCase{"NoAgeNoVolumeLow", 0.0f, 0.0f, 1},
                                           HissCase{"HalfAgeHalfVolumeLow", 0.5f, 0.5f, 1},
                                           HissCase{"FullAgeFullVolumeHigh", 1.0f, 1.0f, 6},
                                           HissCase{"LittleAgeLoudMedium", 0.3f, 0.8f, 3}),
                         ::testing::PrintToStringParamName());

// With the wet amount and the noise level at rest, the chorus stage is, bit for bit, the
// sample-by-sample mix of the chorus on its noise: a twin of the processor, stopped at the
// same point, gives the reference through its own chorus and noise one sample at a time.
TEST(ProcessorChorusWet, AtRestMixesTheChorusExactlyAsSampleBySample)
{
    for (const int block : {64, 256})
    {
        auto rig = twinRig(44100.0, block);
        auto twin = twinRig(44100.0, block);
        for (auto* r : {rig.get(), twin.get()})
        {
            r->setOn("Chorus I", true);
            r->set("Chorus Noise", 1.0f);
            r->render(r->samples(0.2)); // past every ramp
        }
        auto& p = twin->proc();
        const auto& noiseLevel = RavoProcessorTestAccess::parameters(p).chorusNoise->valueSmoother;
        const auto& wet = RavoProcessorTestAccess::chorusWet(p);
        ASSERT_LE(noiseLevel.countdown, 0);
        ASSERT_LE(wet.countdown, 0);
        ASSERT_GT(wet.target, 0.0f);

        std::vector<float> right;
        const auto left = rig->render(2 * block + 17, &right);
        // No notes and no hiss: the chorus input is the noise alone, the dry signal zero.
        auto& chorus = RavoProcessorTestAccess::chorus(p);
        auto& noise = RavoProcessorTestAccess::chorusNoise(p);
        const float level = noiseLevel.target * noiseLevel.current * 0.1f;
        const float u = wet.target;
        for (size_t i = 0; i < left.size(); ++i)
        {
            const float z = noise.next() * level;
            const float wetLeft = chorus.processSample(0, z);
            const float wetRight = chorus.processSample(1, z);
            ASSERT_EQ(left[i], (u * wetLeft + (1.0f - u) * 0.0f) * (1.0f + 2.0f * u)) << block << ": " << i;
            ASSERT_EQ(right[i], (u * wetRight + (1.0f - u) * 0.0f) * (1.0f + 2.0f * u)) << block << ": " << i;
        }
        EXPECT_GT(ravo::test::rms(left), 1e-5) << "the chorus sounds";
    }
}

// Switching the chorus off: the wet amount ramps from 0.5 to 0 within 10 ms and the output
// slides to the dry signal without a jump.
TEST(ProcessorChorusWet, SwitchingOffRampsToDryWithoutClick)
{
    ProcessorRig rig(48000.0, 256);
    rig.setOn("DCO Saw", true);
    rig.setOn("DCO Pulse", false);
    rig.set("VCF Frequency", 0.45f); // a rounded tone whose own steps are small
    rig.set("VCF Resonance", 0.0f);
    rig.set("Chorus Noise", 0.0f);
    rig.setOn("Chorus I", true);
    rig.noteOn(57);
    auto out = rig.render(rig.samples(0.5));
    const auto switchAt = out.size();
    ASSERT_EQ(RavoProcessorTestAccess::chorusWet(rig.proc()).peek(), 0.5f);

    rig.setOn("Chorus I", false);
    // 480 samples of ramp at 48 kHz: half way after one block of 256, over after two.
    const auto firstBlock = rig.render(256);
    const float midRamp = RavoProcessorTestAccess::chorusWet(rig.proc()).peek();
    EXPECT_GT(midRamp, 0.0f);
    EXPECT_LT(midRamp, 0.5f);
    const auto secondBlock = rig.render(256);
    EXPECT_EQ(RavoProcessorTestAccess::chorusWet(rig.proc()).peek(), 0.0f) << "dry within 10 ms";
    const auto rest = rig.render(rig.samples(0.3));
    for (const auto* part : {&firstBlock, &secondBlock, &rest})
        out.insert(out.end(), part->begin(), part->end());

    const auto window = static_cast<size_t>(rig.samples(0.1));
    const float wetStep = ravo::test::largestStep(out, switchAt - window, switchAt);
    const float dryStep = ravo::test::largestStep(out, out.size() - window, out.size());
    const float transitionStep =
        ravo::test::largestStep(out, switchAt, switchAt + static_cast<size_t>(rig.samples(0.02)));
    ASSERT_GT(dryStep, 1e-4f) << "the note is too quiet to judge";
    EXPECT_LT(transitionStep, 1.1f * std::max(wetStep, dryStep)) << "wet " << wetStep << ", dry " << dryStep;
}

// ---------------------------------------------------------------------------------------
// Effect order

// Renders a held chord and its release, returning the left channel.
std::vector<float> renderChord(ProcessorRig& rig, double holdSeconds, double tailSeconds)
{
    for (const int note : {48, 55, 64})
        rig.noteOn(note);
    auto out = rig.render(rig.samples(holdSeconds));
    for (const int note : {48, 55, 64})
        rig.noteOff(note);
    const auto tail = rig.render(rig.samples(tailSeconds));
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}

// The same with the given order.
std::vector<float> renderWithOrder(ProcessorRig& rig, std::array<int, 4> order, double holdSeconds,
                                   double tailSeconds)
{
    rig.proc().getModuleOrder().setAll(order);
    return renderChord(rig, holdSeconds, tailSeconds);
}

double relativeDifference(const std::vector<float>& a, const std::vector<float>& b, size_t start)
{
    std::vector<float> d(a.size());
    for (size_t i = 0; i < a.size(); ++i)
        d[i] = a[i] - b[i];
    return ravo::test::rms(d, start) / std::max(ravo::test::rms(a, start), 1e-12);
}

// Ids outside 0..3 run nothing: all four effects switched on, yet the output is that of
// a processor with every effect off.
TEST(ProcessorEffectOrder, UnknownIdsRunNothing)
{
    auto plain = twinRig();
    const auto dry = renderWithOrder(*plain, {0, 1, 2, 3}, 0.3, 0.2);

    auto skipped = twinRig();
    for (const auto* name : {"Drive Enable", "Echo Enable", "Phaser Enable", "Spring Enable"})
        skipped->setOn(name, true);
    const auto out = renderWithOrder(*skipped, {4, 7, 200, 255}, 0.3, 0.2);
    ASSERT_GT(ravo::test::rms(dry), 1e-3);
    EXPECT_EQ(out, dry);
}

// Applies the rig's own state with the given effect ids in the four slots and every
// effect switched on or off, as a host restoring a saved session would.
void restoreStateWith(ProcessorRig& rig, const std::array<int, 4>& ids, bool effectsOn)
{
    juce::MemoryBlock saved;
    rig.proc().getStateInformation(saved);
    auto element = juce::AudioProcessor::getXmlFromBinary(saved.getData(), static_cast<int>(saved.getSize()));
    ASSERT_NE(element, nullptr);
    for (int slot = 0; slot < 4; ++slot)
        element->setAttribute("Module" + juce::String(slot), ids[static_cast<size_t>(slot)]);
    for (const auto* id : {"EchoEnable", "DriveEnable", "PhaserEnable", "SpringEnable"})
        element->setAttribute(id, effectsOn ? 1.0 : 0.0);

    juce::MemoryBlock edited;
    juce::AudioProcessor::copyXmlToBinary(*element, edited);
    rig.proc().setStateInformation(edited.getData(), static_cast<int>(edited.getSize()));
}

// Ids outside 0..3 in a restored state run nothing, though their low bytes name effects
// (256 the echo, 259 the spring, -256 the echo, 1027 the spring), and a save gives them
// back as they were read (-1 not as 255).
TEST(ProcessorEffectOrder, UnknownIdsFromAStateRunNothingAndSaveBackAsRead)
{
    constexpr int lowest = std::numeric_limits<int>::min();
    constexpr int highest = std::numeric_limits<int>::max();
    const std::array<int, 4> cases[]{{256, 257, 258, 259}, {-1, -256, lowest, highest}, {1027, 4, -253, 511}};

    auto plain = twinRig();
    restoreStateWith(*plain, {0, 1, 2, 3}, false);
    const auto dry = renderChord(*plain, 0.3, 0.2);
    ASSERT_GT(ravo::test::rms(dry), 1e-3);

    for (const auto& ids : cases)
    {
        SCOPED_TRACE(testing::Message() << ids[0] << ", " << ids[1] << ", " << ids[2] << ", " << ids[3]);
        auto skipped = twinRig();
        restoreStateWith(*skipped, ids, true);
        ASSERT_EQ(skipped->params().echoEnable->getValue(), 1.0f);
        ASSERT_EQ(skipped->params().springEnable->getValue(), 1.0f);
        EXPECT_EQ(renderChord(*skipped, 0.3, 0.2), dry);

        juce::MemoryBlock saved;
        skipped->proc().getStateInformation(saved);
        const auto element =
            juce::AudioProcessor::getXmlFromBinary(saved.getData(), static_cast<int>(saved.getSize()));
        ASSERT_NE(element, nullptr);
        for (int slot = 0; slot < 4; ++slot)
            EXPECT_EQ(element->getStringAttribute("Module" + juce::String(slot)),
                      juce::String(ids[static_cast<size_t>(slot)]))
                << slot;
    }
}

// 1, 1, 1, 1 runs the drive four times per block: sample for sample the same as one
// standalone drive, set up as prepareToPlay and the push set it up, run four times over
// each block of the dry signal. (Its filters carry their state from one pass into the
// next, so the result depends on every detail of that set-up.)
TEST(ProcessorEffectOrder, DriveInEverySlotRunsFourTimes)
{
    constexpr float amount = 0.8f, tone = 0.5f, mix = 0.7f;
    const auto configure = [&](ProcessorRig& rig, bool on)
    {
        rig.set("Drive Amount", amount);
        rig.set("Drive Tone", tone);
        rig.set("Drive Mix", mix);
        rig.setOn("Drive Enable", on);
        rig.prepare();
    };

    auto dryRig = twinRig();
    configure(*dryRig, false);
    const auto dry = renderWithOrder(*dryRig, {0, 1, 2, 3}, 0.4, 0.1);

    auto fourRig = twinRig();
    configure(*fourRig, true);
    const auto four = renderWithOrder(*fourRig, {1, 1, 1, 1}, 0.4, 0.1);

    auto onceRig = twinRig();
    configure(*onceRig, true);
    const auto once = renderWithOrder(*onceRig, {1, 9, 9, 9}, 0.4, 0.1);

    // The drive as the processor set it up: prepared and pushed with the defaults by the
    // rig's two prepareToPlay calls, then prepared and pushed with this test's values.
    Drive drive;
    for (const auto& [a, t] : {std::pair{0.5f, 1.0f}, std::pair{0.5f, 1.0f}, std::pair{amount, tone}})
    {
        drive.prepare(48000.0);
        drive.setAmount(Drive::amountForValue(a));
        drive.setTone(Drive::toneHzForValue(t));
        drive.reset();
    }
    ravo::test::EffectControls controls(mix, true, 48000.0);
    ravo::test::StereoBuffer expected(dry);
    for (size_t start = 0; start < expected.size(); start += 256)
    {
        const int n = static_cast<int>(std::min<size_t>(256, expected.size() - start));
        for (int pass = 0; pass < 4; ++pass)
            drive.process(expected.left.data() + start, expected.right.data() + start, n, controls.mix,
                          controls.enable);
    }
    EXPECT_EQ(four, expected.left);
    EXPECT_GT(relativeDifference(four, once, 0), 0.05) << "four passes differ from one";
}

// With the drive and the echo on, their order matters: the echo's repeats of the released
// chord pass through the drive only when the drive comes after the echo. Spring and
// phaser are off, so 3, 2, 1, 0 (drive before echo) sounds like 1, 0, 2, 3.
TEST(ProcessorEffectOrder, DriveAndEchoOrderChangesTheSound)
{
    const auto tailRms = [](std::array<int, 4> order)
    {
        auto rig = twinRig();
        rig->set("Drive Amount", 1.0f);
        rig->set("Drive Mix", 1.0f);
        rig->setOn("Drive Enable", true);
        rig->set("Echo Feedback", 0.6f);
        rig->set("Echo Mix", 0.5f);
        rig->setOn("Echo Sync", false);
        rig->set("Echo Rate", 0.8f); // about 0.2 s
        rig->setOn("Echo Enable", true);
        rig->prepare();
        const auto out = renderWithOrder(*rig, order, 0.3, 1.5);
        // The echoes after the release, once the voices' own release has ended.
        return ravo::test::rms(out, static_cast<size_t>(rig->samples(0.8)));
    };

    const double echoThenDrive = tailRms({0, 1, 2, 3});
    const double driveThenEcho = tailRms({1, 0, 2, 3});
    const double reversed = tailRms({3, 2, 1, 0});
    const double again = tailRms({0, 1, 2, 3});

    EXPECT_GT(std::abs(ravo::test::decibels(echoThenDrive / driveThenEcho)), 3.0);
    EXPECT_LT(std::abs(ravo::test::decibels(reversed / driveThenEcho)), 1.0);
    EXPECT_LT(std::abs(ravo::test::decibels(again / echoThenDrive)), 1.0);
}
} // namespace
