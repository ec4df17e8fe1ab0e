// The audio and MIDI settings dialog on a device type that exists only in memory: which
// rates and buffer sizes it lists, how the channel ticks move, and the empty MIDI list.
#include "standalone/FakeAudioDevice.h"
#include "standalone/VortelAudioDeviceSelectorComponent.h"
#include "support/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using ravo::test::FakeAudioIODeviceType;
using ravo::test::FakeDeviceSetup;
using vortel::AudioDeviceSettingsPanel;
using vortel::VortelAudioDeviceSelectorComponent;

namespace
{
// A combo box entry as its id and its text; equality needs both, so a right label under a wrong id
// still fails.
struct Item
{
    int id;
    juce::String text;
    bool operator==(const Item& other) const { return id == other.id && text == other.text; }
};

// Lets gtest print a failing list readably, for example 64 "64 samples (1.3 ms)".
std::ostream& operator<<(std::ostream& out, const Item& item)
{
    return out << item.id << " \"" << item.text << "\"";
}

// Collects the entries in the box's own order, index 0 first, so the comparison also checks their
// order.
std::vector<Item> itemsOf(const juce::ComboBox& box)
{
    std::vector<Item> items;
    for (int i = 0; i < box.getNumItems(); ++i)
        items.push_back({box.getItemId(i), box.getItemText(i)});
    return items;
}

// A device manager whose only device type is the fake one, opened with two outputs.
struct FakeSetup
{
    // A rate of 0 passes no preferred setup, so the manager opens the device at its default rate;
    // any other rate passes a setup with only the sample rate set. The selector is built after
    // initialise, so it shows the device already open, and it is given the 500 pixel width that
    // the layout test checks.
    explicit FakeSetup(const FakeDeviceSetup& device, double rate = 0.0)
    {
        manager.addAudioDeviceType(std::make_unique<FakeAudioIODeviceType>(device));
        juce::AudioDeviceManager::AudioDeviceSetup setup;
        setup.sampleRate = rate;
        manager.initialise(0, 2, nullptr, false, {}, rate > 0.0 ? &setup : nullptr);
        selector = std::make_unique<VortelAudioDeviceSelectorComponent>(manager, 0, 0, 0, 2, false);
        selector->setSize(500, 550);
    }

    // The settings panel that holds the device, rate, buffer and channel controls.
    AudioDeviceSettingsPanel& panel() { return *selector->getSettingsPanel(); }

    juce::AudioDeviceManager manager;
    std::unique_ptr<VortelAudioDeviceSelectorComponent> selector;
};

// One buffer case: the sizes the fake device offers, its default size, its only rate, the entries
// expected, and the id expected as selected (0 when none is).
struct BufferSizeCase
{
    juce::Array<int> offered;
    int current;
    double rate;
    std::vector<Item> listed;
    int selected;
};

// Names a failing case by its current size and rate.
void PrintTo(const BufferSizeCase& c, std::ostream* out)
{
    *out << "current " << c.current << " at " << c.rate << " Hz";
}
} // namespace

class StandaloneBufferSizeBox : public ::testing::TestWithParam<BufferSizeCase>
{
};

// Only the device's default buffer size is set, so the box's selection shows what the opened
// device uses.
TEST_P(StandaloneBufferSizeBox, ListsOnlyThePowersOfTwoTheDeviceOffers)
{
    const auto& c = GetParam();
    FakeDeviceSetup setup;
    setup.bufferSizes = c.offered;
    setup.defaultBufferSize = c.current;
    setup.sampleRates = {c.rate};
    FakeSetup fake(setup);
    ASSERT_NE(fake.manager.getCurrentAudioDevice(), nullptr);

    const auto* box = fake.panel().getBufferSizeBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(itemsOf(*box), c.listed);
    EXPECT_EQ(box->getSelectedId(), c.selected);
}

// Of 48, 64, 96, 128 and 480, only 64 and 128 are powers of two. Latency is size over rate: 64 /
// 48000 Hz is 1.33 ms, shown as 1.3 ms; 128 gives 2.67, shown as 2.7; 512 at 44100 Hz gives 11.61,
// shown as 11.6.
INSTANTIATE_TEST_SUITE_P(
    Cases, StandaloneBufferSizeBox,
    ::testing::Values(BufferSizeCase{{48, 64, 96, 128, 480},
                                     128,
                                     48000.0,
                                     {{64, "64 samples (1.3 ms)"}, {128, "128 samples (2.7 ms)"}},
                                     128},
                      // The current size is not listed: nothing is selected.
                      BufferSizeCase{{48, 64, 96, 128, 480},
                                     48,
                                     48000.0,
                                     {{64, "64 samples (1.3 ms)"}, {128, "128 samples (2.7 ms)"}},
                                     0},
                      BufferSizeCase{{512}, 512, 48000.0, {{512, "512 samples (10.7 ms)"}}, 512},
                      BufferSizeCase{{512}, 512, 44100.0, {{512, "512 samples (11.6 ms)"}}, 512}),
    [](const auto& info)
    {
        // Gives names such as Current128At48000. The first two cases differ in their current size
        // and the last two in their rate, so every name is unique.
        return "Current" + std::to_string(info.param.current) + "At" +
               std::to_string(static_cast<int>(info.param.rate));
    });

// Each rate's id is the rate in whole hertz, and the selected id is the 48000 Hz the setup asked
// for.
TEST(StandaloneSettingsDialog, ListsEachSampleRateOnceInWholeHertz)
{
    FakeDeviceSetup setup;
    setup.sampleRates = {44100.0, 48000.0, 96000.0};
    FakeSetup fake(setup, 48000.0);

    const auto* box = fake.panel().getSampleRateBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(itemsOf(*box),
              (std::vector<Item>{{44100, "44100 Hz"}, {48000, "48000 Hz"}, {96000, "96000 Hz"}}));
    EXPECT_EQ(box->getSelectedId(), 48000);
}

// The device names two inputs, but the manager was opened with no inputs, so the panel must show
// no "Input:" label. The output list shows the two outputs.
TEST(StandaloneSettingsDialog, ShowsNoInputControlsForAProcessorWithoutInputs)
{
    FakeDeviceSetup setup;
    setup.inputNames = {"in 1", "in 2"};
    FakeSetup fake(setup);

    auto& panel = fake.panel();
    ASSERT_NE(panel.getOutputDeviceBox(), nullptr);
    EXPECT_EQ(panel.getOutputDeviceBox()->getText(), "Fake device");
    ASSERT_NE(panel.getOutputChannelList(), nullptr);
    EXPECT_EQ(panel.getOutputChannelList()->getModel()->getNumRows(), 2);
    for (auto* child : panel.getChildren())
        if (auto* label = dynamic_cast<juce::Label*>(child))
            EXPECT_NE(label->getText(), "Input:");
}

// The empty text appears only when there are no MIDI inputs, so the test is skipped on a machine
// that has some.
TEST(StandaloneSettingsDialog, TheMidiListShowsItsEmptyTextAndStaysTwoRowsHigh)
{
    if (!juce::MidiInput::getAvailableDevices().isEmpty())
        GTEST_SKIP() << "this machine has MIDI inputs";

    FakeSetup fake(FakeDeviceSetup{});
    auto& list = fake.selector->getMidiInputList();
    // Two rows plus the outline at the top and the bottom.
    EXPECT_EQ(list.getHeight(), 2 * list.getRowHeight() + 2 * list.getOutlineThickness());

    juce::Image image(juce::Image::ARGB, list.getWidth(), list.getHeight(), true);
    juce::Graphics g(image);
    list.paintEntireComponent(g, false);
    bool sawGrey = false;
    // The image starts transparent, so a red channel between 0x60 and 0xa0 can only come from
    // mid-grey drawing by the list.
    for (int y = 0; y < list.getHeight() / 2 && !sawGrey; ++y)
        for (int x = 0; x < list.getWidth() && !sawGrey; ++x)
            sawGrey = image.getPixelAt(x, y).getRed() > 0x60 && image.getPixelAt(x, y).getRed() < 0xa0;
    EXPECT_TRUE(sawGrey) << "the grey text \"(No MIDI inputs available)\" is drawn in the upper half";
}

namespace
{
// A tick case: the channel pattern before, the row ticked, the channel limits, and the pattern
// expected.
struct FlipCase
{
    juce::String before;
    int row;
    int minimum;
    int maximum;
    juce::String after;
};

void PrintTo(const FlipCase& c, std::ostream* out)
{
    *out << c.before << " row " << c.row;
}

// Character i sets bit i, so "0110" holds channels 1 and 2. Any character other than '1' leaves
// its bit clear.
juce::BigInteger bits(const juce::String& pattern)
{
    juce::BigInteger value;
    for (int i = 0; i < pattern.length(); ++i)
        value.setBit(i, pattern[i] == '1');
    return value;
}
} // namespace

class StandaloneChannelTicks : public ::testing::TestWithParam<FlipCase>
{
};

TEST_P(StandaloneChannelTicks, StayWithinTheLimits)
{
    const auto& c = GetParam();
    auto value = bits(c.before);
    // flipBit changes value in place, within the given minimum and maximum.
    AudioDeviceSettingsPanel::ChannelSelectorListBox::flipBit(value, c.row, c.minimum, c.maximum);
    EXPECT_EQ(value, bits(c.after)) << c.before << " row " << c.row;
}

// Channel patterns read from channel 0 on the left.
INSTANTIATE_TEST_SUITE_P(Cases, StandaloneChannelTicks,
                         ::testing::Values(
                             // At the maximum of two, a tick above the first active channel drops that one...
                             FlipCase{"0110", 3, 0, 2, "0011"},
                             // ...and a tick below it drops the highest.
                             FlipCase{"0110", 0, 0, 2, "1100"},
                             // Outputs can be switched off down to none.
                             FlipCase{"0100", 1, 0, 2, "0000"}, FlipCase{"1000", 0, 1, 2, "1000"},
                             FlipCase{"1000", 2, 0, 2, "1010"}),
                         [](const auto& info) {
                             // Names such as 0110Row3. Cases that share a pattern differ in their
                             // row, so every name is unique.
                             return (info.param.before + "Row" + juce::String(info.param.row)).toStdString();
                         });

TEST(StandaloneSettingsDialog, LaysOutTheRowsOfAnOutputOnlyProcessor)
{
    FakeSetup fake(FakeDeviceSetup{});
    auto& selector = *fake.selector;
    EXPECT_EQ(selector.getWidth(), 500);
    EXPECT_EQ(selector.getSettingsPanel()->getX(), 0);
    EXPECT_EQ(selector.getSettingsPanel()->getWidth(), 500);
    EXPECT_GT(selector.getMidiInputList().getY(), selector.getSettingsPanel()->getBottom());
    // Six pixels of space and a 24 pixel row under the MIDI list.
    EXPECT_EQ(selector.getHeight(), selector.getMidiInputList().getBottom() + 6 + 24)
        << "a space and one more row under the MIDI list";

    // On the dialog's own background, as the settings window shows it.
    struct Backdrop : juce::Component
    {
        void paint(juce::Graphics& g) override
        {
            // Fills the backdrop with the look and feel's window background colour.
            g.fillAll(getLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId));
        }
    } backdrop;
    backdrop.setSize(selector.getWidth(), selector.getHeight());
    // fake owns the selector, so the backdrop only borrows it to take the snapshot.
    backdrop.addAndMakeVisible(selector);
    // Compares the snapshot with the reference image named standalone_settings_dialog.
    EXPECT_TRUE(ravo::test::matchesReference(ravo::test::snapshotOf(backdrop), "standalone_settings_dialog"));
    // Detaches the borrowed selector once the comparison is done.
    backdrop.removeChildComponent(&selector);
}
