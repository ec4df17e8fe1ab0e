// The dice: over many seeded presses with random locks, locked controls, "Tune", "Hold",
// the selector boxes and the power button never change, and the named knobs stay within
// their own ranges.
#include "core/PatchRandomiser.h"
#include "core/RavoProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

namespace
{
using ravo::PatchRandomiser;
using ravo::RandomChange;
using ravo::RandomControl;

// The window's lists as the panel builds them: every continuous parameter and the
// arpeggiator and octave selectors are knobs; the four boxes are not; the power button
// comes first among the buttons.
struct Panel
{
    // Follows parameters.all order, so list order matches the parameter list; bypass is placed
    // first among the buttons and skipped when the loop reaches it.
    explicit Panel(const RavoParameters& p)
    {
        // These four are in neither list, so choose is never handed them as controls.
        const juce::RangedAudioParameter* boxes[] = {p.dcoSuboscillatorOctave, p.lfoWave, p.voices,
                                                     p.unisonAmount};
        buttons.push_back({p.bypass});
        for (auto* parameter : p.all)
        {
            if (std::find(std::begin(boxes), std::end(boxes), parameter) != std::end(boxes))
                continue;
            // Any bool parameter is a button; every other one, including choice parameters such as
            // the arpeggiator selectors, becomes a knob.
            if (dynamic_cast<vortel::VortelParameterBool*>(parameter) != nullptr)
            {
                if (parameter != p.bypass)
                    buttons.push_back({parameter});
            }
            else
            {
                knobs.push_back({parameter});
            }
        }
    }

    // Locks each control with the given chance; a knob's lock sets its random lock too.
    void lockAtRandom(juce::Random& random, float chance)
    {
        // One draw per control sets both flags alike; a chance above 1 locks everything and one
        // below 0 locks nothing, as the second test uses.
        for (auto* list : {&knobs, &buttons})
            for (auto& control : *list)
                control.locked = control.randomLocked = random.nextFloat() < chance;
    }

    std::vector<RandomControl> knobs, buttons;
};

TEST(PatchRandomiser, ThousandPressesKeepLocksTuneHoldBoxesAndPowerAndTheNamedRanges)
{
    RavoProcessor processor;
    const auto& p = processor.getRavoParameters();
    Panel panel(p);
    // A fixed seed gives repeatable lock patterns; the dice gets its own seed per press, so each
    // press can be reproduced by itself.
    juce::Random locks(20240611);
    std::map<juce::RangedAudioParameter*, int> timesOn;

    for (int press = 0; press < 1000; ++press)
    {
        panel.lockAtRandom(locks, 0.2f);
        // "Unlock All" reaches the power button like any other.
        panel.buttons.front().locked = press % 2 == 0;

        // Normalised values in parameters.all order before the press; valueBefore maps a parameter
        // to its index in that list to read its earlier value.
        std::vector<float> before;
        for (auto* parameter : p.all)
            before.push_back(parameter->getValue());
        const auto valueBefore = [&](const juce::RangedAudioParameter* parameter)
        {
            const auto at = std::find(p.all.begin(), p.all.end(), parameter) - p.all.begin();
            return before[static_cast<size_t>(at)];
        };

        juce::Random dice(press);
        const auto changes = PatchRandomiser::choose(p, panel.knobs, panel.buttons, dice);
        // choose only returns the changes and apply sets them, so the values read below include
        // both steps.
        PatchRandomiser::apply(changes);
        SCOPED_TRACE("press " + std::to_string(press));

        for (const auto* list : {&panel.knobs, &panel.buttons})
            for (const auto& control : *list)
                if (control.locked)
                    EXPECT_EQ(control.parameter->getValue(), valueBefore(control.parameter))
                        << control.parameter->getName(50);

        // These stay put even when unlocked: tune, hold, the four boxes and the power button,
        // which is unlocked on odd presses.
        for (const auto* fixed : std::initializer_list<const juce::RangedAudioParameter*>{
                 p.tune, p.hold, p.dcoSuboscillatorOctave, p.lfoWave, p.voices, p.unisonAmount, p.bypass})
            EXPECT_EQ(fixed->getValue(), valueBefore(fixed)) << fixed->getName(50);
        EXPECT_TRUE(p.bypass->get());

        // The result of find_if is dereferenced unchecked, so volume must be one of the knobs, as
        // the Panel puts it.
        const auto volumeLocked =
            std::find_if(panel.knobs.begin(), panel.knobs.end(),
                         [&](const RandomControl& c) { return c.parameter == p.volume; })
                ->locked;
        if (!volumeLocked)
        {
            EXPECT_GE(p.volume->getValue(), 0.33f);
            EXPECT_LE(p.volume->getValue(), 0.66f);
        }

        // The plain draw lands on hundredths below 1; the named knobs keep to their ranges.
        std::map<const juce::RangedAudioParameter*, float> last;
        // Keeps the last value per parameter, in case a parameter occurs more than once in the
        // changes.
        for (const auto& change : changes)
            last[change.parameter] = change.value;
        const std::map<const juce::RangedAudioParameter*, float> ceilings = {
            {p.volume, 0.66f}, {p.age, 0.75f},         {p.chorusNoise, 0.25f},
            {p.echoMix, 0.5f}, {p.echoFeedback, 0.5f}, {p.springMix, 0.5f}};
        for (const auto& change : changes)
        {
            // Only plain knob draws are checked for hundredths; e.g. 0.37 gives 37.0, within 1e-3
            // of a whole number. The named knobs are checked only against their ceilings.
            if (change.target != RandomChange::Target::knob || ceilings.count(change.parameter) != 0)
                continue;
            const auto hundredths = change.value * 100.0f;
            EXPECT_NEAR(hundredths, std::round(hundredths), 1e-3f) << change.parameter->getName(50);
            EXPECT_LT(change.value, 1.0f);
        }
        for (const auto& [parameter, ceiling] : ceilings)
            if (last.count(parameter) != 0)
                EXPECT_LE(last[parameter], ceiling) << parameter->getName(50);

        // Counts, per button, the presses that leave it on, meaning a normalised value above 0.5.
        for (const auto& button : panel.buttons)
            timesOn[button.parameter] += button.parameter->getValue() > 0.5f ? 1 : 0;
    }

    // The dice does change the switches it may change, both ways.
    for (auto* effect : std::initializer_list<juce::RangedAudioParameter*>{p.echoEnable, p.driveEnable,
                                                                           p.phaserEnable, p.springEnable})
    {
        // Between 200 and 800 of 1000 presses: the switch is neither stuck nor turned on every
        // time.
        EXPECT_GT(timesOn[effect], 200) << effect->getName(50);
        EXPECT_LT(timesOn[effect], 800) << effect->getName(50);
    }
}

TEST(PatchRandomiser, EverythingLockedChangesNothingAndTheArpeggiatorTakesLegalOptions)
{
    RavoProcessor processor;
    const auto& p = processor.getRavoParameters();
    Panel panel(p);
    juce::Random everything(1);
    // A chance of 2 is above every draw, so everything is locked and choose must return no change.
    panel.lockAtRandom(everything, 2.0f);
    juce::Random dice(7);
    EXPECT_TRUE(PatchRandomiser::choose(p, panel.knobs, panel.buttons, dice).empty());

    // A chance of -1 is below every draw, so nothing is locked.
    panel.lockAtRandom(everything, -1.0f);
    std::map<int, int> modes;
    for (int press = 0; press < 200; ++press)
    {
        const auto changes = PatchRandomiser::choose(p, panel.knobs, panel.buttons, dice);
        PatchRandomiser::apply(changes);
        ++modes[p.arpeggiatorMode->getIndex()];
        for (auto* selector : {p.arpeggiatorMode, p.arpeggiatorRange, p.arpeggiatorBarReset})
        {
            // Each selector appears exactly once in a press's changes.
            const auto chosen = std::count_if(changes.begin(), changes.end(),
                                              [&](const RandomChange& c) { return c.parameter == selector; });
            EXPECT_EQ(chosen, 1) << "selectors skip the plain knob draw";
            // The normalised value sits exactly on an option's position, never between two.
            EXPECT_EQ(selector->getValue(),
                      selector->convertTo0to1(static_cast<float>(selector->getIndex())));
        }
    }
    // Over 200 presses, every mode index must come up at least once.
    EXPECT_EQ(modes.size(), p.arpeggiatorMode->choices.size()) << "every mode comes up";
}
} // namespace
