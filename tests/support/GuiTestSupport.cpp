#include "support/GuiTestSupport.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace ravo::test
{
void showOnDesktop(juce::Component& component)
{
    // The display's real pointer starts in the middle of the screen, inside a large
    // window: the server then sends that window enter and motion events of its own, which
    // arrive whenever the loop next runs and break into the synthetic input (a drag jumps
    // to the real pointer). Park it in the screen's far corner, where no test window is.
    if (const auto* screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        juce::Desktop::setMousePosition(screen->totalArea.getBottomRight() - juce::Point<int>(1, 1));
    component.setOpaque(true);
    component.addToDesktop(juce::ComponentPeer::windowIsTemporary);
    component.setVisible(true);
    // A display without a window manager gives no window the keyboard focus, and the
    // framework then takes this program for one in the background: a popup menu it opens
    // closes itself at its first check, 50 ms later, which on a busy machine comes before
    // the test has looked at it. Focus the window, as a window manager does on showing it.
    if (auto* peer = component.getPeer())
    {
        peer->grabFocus();
        // The server answers the focus request in its own time; a menu opened before this
        // program counts as the foreground one closes again.
        dispatchMessagesUntil([peer] { return peer->isFocused() && juce::Process::isForegroundProcess(); },
                              hungTestLimitMs);
    }
    dispatchPendingMessages();
}

namespace
{
juce::ComponentPeer& peerOf(juce::Component& target)
{
    auto* peer = target.getPeer();
    if (peer == nullptr)
        throw std::runtime_error("the component is not on the desktop");
    return *peer;
}

juce::Point<float> inPeer(juce::Component& target, juce::Point<float> where)
{
    auto& peer = peerOf(target);
    return peer.getComponent().getLocalPoint(&target, where);
}
} // namespace

// The time stamp of the next synthetic event. The framework tells a double-click from two
// clicks, and a click from a long press, by the stamps alone; stamping from the wall clock
// turned a machine's stall between two events into a slow double-click or a long press.
// One clock for the whole program, started at the wall clock and moved only by the events
// (and the pauses a test asks for), so the stamps always rise, whoever sends them.
juce::int64 SyntheticMouse::stamp(int advanceMs)
{
    static juce::int64 clock = juce::Time::currentTimeMillis();
    clock += advanceMs;
    return clock;
}

void SyntheticMouse::send(juce::Component& target, juce::Point<float> where, juce::ModifierKeys mods,
                          bool dispatchAfter)
{
    juce::ModifierKeys::currentModifiers = mods;
    peerOf(target).handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, inPeer(target, where),
                                    mods, juce::MouseInputSource::defaultPressure,
                                    juce::MouseInputSource::defaultOrientation, stamp(20));
    if (dispatchAfter)
        dispatchPendingMessages();
}

void SyntheticMouse::down(juce::Component& target, juce::Point<float> where, juce::ModifierKeys buttons)
{
    send(target, where, held.withoutMouseButtons());
    held = buttons;
    send(target, where, held);
}

void SyntheticMouse::dragTo(juce::Component& target, juce::Point<float> where)
{
    send(target, where, held);
}

void SyntheticMouse::up(juce::Component& target, juce::Point<float> where)
{
    held = held.withoutMouseButtons();
    send(target, where, held);
}

void SyntheticMouse::move(juce::Component& target, juce::Point<float> where)
{
    send(target, where, held.withoutMouseButtons());
}

void SyntheticMouse::click(juce::Component& target, juce::Point<float> where, juce::ModifierKeys buttons)
{
    down(target, where, buttons);
    up(target, where);
    // Keeps the next press from counting as the second click of a double-click.
    stamp(1000);
}

void SyntheticMouse::clickBeforeAnyMessage(juce::Component& target, juce::Point<float> where)
{
    send(target, where, held.withoutMouseButtons(), false);
    send(target, where, juce::ModifierKeys::leftButtonModifier, false);
    held = {};
    send(target, where, held);
    stamp(1000);
}

void SyntheticMouse::doubleClick(juce::Component& target, juce::Point<float> where)
{
    down(target, where);
    up(target, where);
    down(target, where);
    up(target, where);
    stamp(1000);
}

void SyntheticMouse::wheel(juce::Component& target, juce::Point<float> where, float deltaY)
{
    move(target, where);
    juce::MouseWheelDetails details;
    details.deltaX = 0.0f;
    details.deltaY = deltaY;
    details.isReversed = false;
    details.isSmooth = false;
    details.isInertial = false;
    peerOf(target).handleMouseWheel(juce::MouseInputSource::InputSourceType::mouse, inPeer(target, where),
                                    stamp(20), details);
    dispatchPendingMessages();
}

AfterPointerEvent::AfterPointerEvent(juce::Component& component, int kindsToSee, std::function<void()> onSeen)
    : target(&component), kinds(kindsToSee), seen(std::move(onSeen))
{
    component.addMouseListener(this, false);
}

AfterPointerEvent::~AfterPointerEvent()
{
    detach();
}

void AfterPointerEvent::detach()
{
    if (target != nullptr)
        target->removeMouseListener(this);
    target = nullptr;
}

void AfterPointerEvent::after(Kind kind)
{
    if (target != nullptr && (kinds & kind) != 0)
        seen();
}

void pressKey(juce::Component& target, const juce::KeyPress& key)
{
    peerOf(target).handleKeyPress(key);
    dispatchPendingMessages();
}

juce::Image snapshotOf(juce::Component& component, float scale)
{
    return component.createComponentSnapshot(component.getLocalBounds(), true, scale);
}

::testing::AssertionResult matchesReference(const juce::Image& image, const std::string& name,
                                            int pixelTolerance, double maxDifferingFraction)
{
    const juce::File reference =
        juce::File(RAVO_SOURCE_DIR).getChildFile("tests/data/snapshots").getChildFile(name + ".png");

    auto write = [&image](const juce::File& file)
    {
        file.getParentDirectory().createDirectory();
        file.deleteFile();
        juce::FileOutputStream out(file);
        return out.openedOk() && juce::PNGImageFormat().writeImageToStream(image, out);
    };

    if (const char* update = std::getenv("RAVO_UPDATE_SNAPSHOTS"); update != nullptr && *update == '1')
    {
        if (!write(reference))
            return ::testing::AssertionFailure() << "cannot write " << reference.getFullPathName();
        return ::testing::AssertionSuccess();
    }

    const auto expected = juce::ImageFileFormat::loadFrom(reference);
    const auto actualFile = juce::File(testHome()).getChildFile("snapshots").getChildFile(name + ".png");
    if (!expected.isValid())
    {
        write(actualFile);
        return ::testing::AssertionFailure()
               << "no reference " << reference.getFullPathName() << "; actual written to "
               << actualFile.getFullPathName() << " (RAVO_UPDATE_SNAPSHOTS=1 creates it)";
    }
    if (expected.getBounds() != image.getBounds())
    {
        write(actualFile);
        return ::testing::AssertionFailure()
               << name << ": size " << image.getWidth() << "x" << image.getHeight() << ", reference "
               << expected.getWidth() << "x" << expected.getHeight() << "; actual written to "
               << actualFile.getFullPathName();
    }

    const juce::Image::BitmapData a(image, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData b(expected, juce::Image::BitmapData::readOnly);
    long differing = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto p = a.getPixelColour(x, y);
            const auto q = b.getPixelColour(x, y);
            const int d =
                std::max({std::abs(p.getRed() - q.getRed()), std::abs(p.getGreen() - q.getGreen()),
                          std::abs(p.getBlue() - q.getBlue()), std::abs(p.getAlpha() - q.getAlpha())});
            if (d > pixelTolerance)
                ++differing;
        }
    const double fraction = double(differing) / double(image.getWidth() * image.getHeight());
    if (fraction > maxDifferingFraction)
    {
        write(actualFile);
        return ::testing::AssertionFailure()
               << name << ": " << differing << " pixels differ (" << fraction * 100.0
               << "%); actual written to " << actualFile.getFullPathName();
    }
    return ::testing::AssertionSuccess();
}
} // namespace ravo::test
