// The Audio/MIDI Settings dialog as the program opens it (the holder's own dialog, in a
// native frame under a window manager, on a JACK server of the test's own): after the
// device type is switched through its box, JACK to ALSA and back, by keys from the
// display's input extension, the window on the display shows what the dialog paints, with
// no row left at an old place. The window manager resizes the frame after the dialog has
// resized itself, so this is where a missed repaint shows. Every process started here is
// stopped by its id, and every wait is bounded by a generous deadline.

#include "core/RavoProcessor.h"
#include "standalone/ChildProcess.h"
#include "standalone/JackServer.h"
#include "standalone/VortelStandalonePluginHolder.h"
#include "support/GuiTestSupport.h"
#include "support/MessagePump.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <utility>

// After the framework's headers: Xlib defines macros that the framework's names would meet.
#include "standalone/DisplayQueries.h"
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace
{
using ravo::test::ChildProcess;
using ravo::test::dispatchMessagesUntil;
using ravo::test::findProgram;

// Only a hung test takes this long for any one step.
constexpr int generousMs = ravo::test::hungTestLimitMs;

// Opens the JACK device with the type's default ports, as choosing the type does: a
// second choice of the type already chosen would not open it again.
void openJackDevice(juce::AudioDeviceManager& devices)
{
    if (devices.getCurrentAudioDeviceType() != "JACK")
    {
        devices.setCurrentAudioDeviceType("JACK", true);
        return;
    }
    auto* type = devices.getCurrentDeviceTypeObject();
    type->scanForDevices();
    auto setup = devices.getAudioDeviceSetup();
    setup.outputDeviceName = type->getDeviceNames(false)[type->getDefaultDeviceIndex(false)];
    setup.inputDeviceName = type->getDeviceNames(true)[type->getDefaultDeviceIndex(true)];
    devices.setAudioDeviceSetup(setup, true);
}

// A connection of the test's own to the display: the window manager's presence, the
// frame around a window, what the display shows in a window, and input as the display's
// input extension delivers it.
class TestDisplay final
{
public:
    TestDisplay() : display(XOpenDisplay(nullptr)) {}
    ~TestDisplay()
    {
        if (display != nullptr)
            XCloseDisplay(display);
    }

    bool isOpen() const { return display != nullptr; }

    bool hasWindowManager() { return ravo::test::hasWindowManager(display); }

    // Whether the window manager has put the window into a frame of its own.
    bool isFramed(::Window window)
    {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(display, window, &root, &parent, &children, &count) == 0)
            return false;
        if (children != nullptr)
            XFree(children);
        return parent != root;
    }

    // The window's content as the display shows it, or an invalid image when the window
    // is not mapped or not of the given size yet.
    juce::Image capture(::Window window, int width, int height)
    {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, window, &attributes) == 0 || attributes.map_state != IsViewable ||
            attributes.width != width || attributes.height != height)
            return {};
        auto* shown = XGetImage(display, window, 0, 0, static_cast<unsigned int>(width),
                                static_cast<unsigned int>(height), AllPlanes, ZPixmap);
        if (shown == nullptr)
            return {};
        juce::Image image(juce::Image::RGB, width, height, false);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const auto pixel = XGetPixel(shown, x, y);
                image.setPixelAt(x, y,
                                 juce::Colour(static_cast<juce::uint8>((pixel >> 16) & 0xff),
                                              static_cast<juce::uint8>((pixel >> 8) & 0xff),
                                              static_cast<juce::uint8>(pixel & 0xff)));
            }
        XDestroyImage(shown);
        return image;
    }

    // Where the window's content starts on the screen.
    juce::Point<int> positionOf(::Window window)
    {
        int x = 0, y = 0;
        ::Window child = 0;
        XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
        return {x, y};
    }

    // Moves the pointer to this place on the screen, from wherever it is.
    void movePointerTo(juce::Point<int> place)
    {
        XTestFakeMotionEvent(display, -1, place.x, place.y, CurrentTime);
        XSync(display, False);
    }

    juce::Point<int> pointer()
    {
        ::Window root = 0, child = 0;
        int x = 0, y = 0, windowX = 0, windowY = 0;
        unsigned int buttons = 0;
        XQueryPointer(display, DefaultRootWindow(display), &root, &child, &x, &y, &windowX, &windowY,
                      &buttons);
        return {x, y};
    }

    // A press and release of the key with this symbol.
    void key(KeySym symbol)
    {
        const auto code = XKeysymToKeycode(display, symbol);
        XTestFakeKeyEvent(display, code, True, CurrentTime);
        XTestFakeKeyEvent(display, code, False, CurrentTime);
        XSync(display, False);
    }

private:
    ::Display* display;
};

// The number of pixels that differ by more than a small step in any channel.
int differingPixels(const juce::Image& a, const juce::Image& b, juce::Rectangle<int>& where)
{
    int count = 0;
    where = {};
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt(x, y), q = b.getPixelAt(x, y);
            if (std::abs(p.getRed() - q.getRed()) > 8 || std::abs(p.getGreen() - q.getGreen()) > 8 ||
                std::abs(p.getBlue() - q.getBlue()) > 8)
            {
                ++count;
                where = where.isEmpty() ? juce::Rectangle<int>(x, y, 1, 1)
                                        : where.getUnion(juce::Rectangle<int>(x, y, 1, 1));
            }
        }
    return count;
}

// Where the pointer was last seen by the component's own mouse handling, which takes the
// display's events in the order they were sent.
struct PointerSeen final : juce::MouseListener
{
    void mouseMove(const juce::MouseEvent& event) override { place = event.getScreenPosition(); }
    void mouseEnter(const juce::MouseEvent& event) override { place = event.getScreenPosition(); }

    juce::Point<int> place{-1, -1};
};

juce::DialogWindow* findSettingsDialog()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* dialog = dynamic_cast<juce::DialogWindow*>(desktop.getComponent(i)))
            if (dialog->getName() == "Audio/MIDI Settings" && dialog->isShowing())
                return dialog;
    return nullptr;
}

juce::ComboBox* findBoxListing(juce::Component& parent, const juce::String& text)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* box = dynamic_cast<juce::ComboBox*>(child))
            for (int i = 0; i < box->getNumItems(); ++i)
                if (box->getItemText(i) == text)
                    return box;
        if (auto* found = findBoxListing(*child, text))
            return found;
    }
    return nullptr;
}

} // namespace

TEST(StandaloneSettingsDialogRedraw, ShowsWhatItPaintsAfterTheDeviceTypeChanges)
{
    const auto jackd = findProgram("jackd");
    const auto openbox = findProgram("openbox");
    if (jackd.empty() || openbox.empty())
        GTEST_SKIP() << "jackd or openbox is not installed (scripts/setup.sh installs both)";

    const auto home =
        juce::File(ravo::test::testHome()).getChildFile("settings-redraw").getNonexistentSibling();
    ASSERT_TRUE(home.createDirectory());
    const auto homePath = home.getFullPathName().toStdString();

    TestDisplay display;
    ASSERT_TRUE(display.isOpen());
    ChildProcess windowManager({openbox}, {"HOME=" + homePath}, homePath + "/openbox.log");
    ASSERT_TRUE(ravo::test::waitFor([&] { return display.hasWindowManager(); },
                                    std::chrono::milliseconds(generousMs)))
        << "openbox did not start";

    // The holder's JACK client finds this server through the environment.
    const auto serverName = "ravo-dialog-" + std::to_string(::getpid());
    ::setenv("JACK_DEFAULT_SERVER", serverName.c_str(), 1);
    ::setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
    ravo::test::JackServer server(jackd, serverName, homePath + "/jackd.log");
    ASSERT_TRUE(server.waitUntilAnswering(std::chrono::milliseconds(generousMs)))
        << "the JACK server did not start:\n"
        << server.log();

    {
        vortel::VortelStandalonePluginHolder holder(nullptr);
        auto& devices = holder.deviceManager;
        const auto jackIsOpen = [&] {
            return devices.getCurrentAudioDeviceType() == "JACK" &&
                   devices.getCurrentAudioDevice() != nullptr;
        };
        const auto pumpUntil = [](const std::function<bool()>& done)
        { return dispatchMessagesUntil(done, generousMs); };
        ASSERT_TRUE(server.openUntilAccepted([&] { openJackDevice(devices); }, jackIsOpen, pumpUntil))
            << server.log();

        holder.showAudioSettingsDialog();
        juce::DialogWindow* dialog = nullptr;
        // The dialog refers to the holder's device manager, and to this: it goes first.
        PointerSeen pointerSeen;
        std::unique_ptr<juce::Component> dialogOwner;
        const auto framed = dispatchMessagesUntil(
            [&]
            {
                dialog = findSettingsDialog();
                if (dialog == nullptr || dialog->getPeer() == nullptr)
                    return false;
                const auto handle = reinterpret_cast<::Window>(dialog->getPeer()->getNativeHandle());
                return display.isFramed(handle) && display.positionOf(handle) == dialog->getScreenPosition();
            },
            generousMs);
        dialogOwner.reset(findSettingsDialog());
        ASSERT_TRUE(framed) << "the dialog did not settle in a frame of the window manager";
        const auto window = reinterpret_cast<::Window>(dialog->getPeer()->getNativeHandle());

        auto* typeBox = findBoxListing(*dialog, "ALSA");
        ASSERT_NE(typeBox, nullptr);
        dialog->addMouseListener(&pointerSeen, true);

        // Moves the box to the item with this text by arrow keys from the display's input
        // extension, as a user who tabbed to it would; an empty text once the device type is
        // that one, else what went wrong. (A click opens the box's menu, and the framework's
        // menu takes a release that a loaded machine handles more than a moment after the
        // menu opened for a choice of the item under the pointer, so clicks cannot choose
        // reliably here.) Every step waits for what it needs.
        const auto choose = [&](const juce::String& type) -> juce::String
        {
            int index = -1;
            for (int i = 0; i < typeBox->getNumItems(); ++i)
                if (typeBox->getItemText(i) == type)
                    index = i;
            if (index < 0)
                return "the box does not list " + type;

            // Keys reach the window that has the input focus, which the window manager gives.
            // The framework hands its keyboard focus out when it handles the window's focus
            // event, which may still wait in its queue when the display already reports the
            // focus, and would then take the focus back from the box. The display sends its
            // events in order, so once the dialog has seen a pointer move made after the
            // focus, it has handled the focus event too.
            if (!dispatchMessagesUntil([&] { return dialog->getPeer()->isFocused(); }, generousMs))
                return "the dialog did not get the focus";
            auto mark = dialog->getScreenPosition() + juce::Point<int>(4, 4);
            if (display.pointer() == mark)
                mark += juce::Point<int>(1, 0);
            display.movePointerTo(mark);
            if (!dispatchMessagesUntil([&] { return pointerSeen.place == mark; }, generousMs))
                return "the dialog did not see the pointer move";
            typeBox->grabKeyboardFocus();
            if (!dispatchMessagesUntil([&] { return typeBox->hasKeyboardFocus(false); }, generousMs))
                return "the box did not take the focus";

            while (typeBox->getSelectedItemIndex() != index)
            {
                const auto before = typeBox->getSelectedItemIndex();
                display.key(index < before ? XK_Up : XK_Down);
                if (!dispatchMessagesUntil([&] { return typeBox->getSelectedItemIndex() != before; },
                                           generousMs))
                    return "the box did not take the key";
            }

            if (!dispatchMessagesUntil([&] { return devices.getCurrentAudioDeviceType() == type; },
                                       generousMs))
                return "the type is still " + devices.getCurrentAudioDeviceType();
            return {};
        };

        ASSERT_EQ(choose("ALSA"), "");
        // The box opens the device itself; the server may refuse that client too.
        juce::String choiceFailed;
        bool chosen = false;
        ASSERT_TRUE(server.openUntilAccepted(
            [&]
            {
                if (!std::exchange(chosen, true))
                    choiceFailed = choose("JACK");
                else
                    openJackDevice(devices);
            },
            [&] { return choiceFailed.isNotEmpty() || jackIsOpen(); }, pumpUntil))
            << server.log();
        ASSERT_EQ(choiceFailed, "");

        // The dialog's own paint, fresh, against what the display shows in its window, until
        // they agree: a region left from before the switch keeps them apart for good.
        juce::Image painted, shown;
        int differing = -1;
        juce::Rectangle<int> area;
        const auto agree = dispatchMessagesUntil(
            [&]
            {
                painted = dialog->createComponentSnapshot(dialog->getLocalBounds(), true, 1.0f);
                shown = display.capture(window, dialog->getWidth(), dialog->getHeight());
                if (!shown.isValid())
                    return false;
                differing = differingPixels(painted, shown, area);
                return differing == 0;
            },
            generousMs);
        if (!agree && shown.isValid())
        {
            juce::PNGImageFormat png;
            for (const auto& [image, name] : {std::pair{painted, "painted"}, std::pair{shown, "shown"}})
            {
                juce::FileOutputStream out(home.getChildFile(juce::String(name) + ".png"));
                png.writeImageToStream(image, out);
            }
        }
        EXPECT_TRUE(agree) << differing << " pixels differ within " << area.toString() << " (pictures in "
                           << homePath << ")";
    }

    EXPECT_TRUE(server.stop(std::chrono::milliseconds(generousMs)));
    EXPECT_TRUE(windowManager.stop(SIGTERM, std::chrono::milliseconds(generousMs)));
}
