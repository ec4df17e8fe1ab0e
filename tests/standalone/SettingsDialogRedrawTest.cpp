// The Audio/MIDI Settings dialog as the program opens it (the holder's own dialog, in a
// native frame under a window manager, on a JACK server of the test's own): after the
// device type is switched through its box, JACK to ALSA and back, by clicks from the
// display's input extension, the window on the display shows what the dialog paints, with
// no row left at an old place. The window manager resizes the frame after the dialog has
// resized itself, so this is where a missed repaint shows. Every process started here is
// stopped by its id, and every wait is bounded by a generous deadline.

#include "core/RavoProcessor.h"
#include "standalone/ChildProcess.h"
#include "standalone/VortelStandalonePluginHolder.h"
#include "support/MessagePump.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <jack/jack.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

// After the framework's headers: Xlib defines macros that the framework's names would meet.
#include "standalone/DisplayQueries.h"
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace
{
using ravo::test::ChildProcess;
using ravo::test::dispatchMessagesUntil;
using ravo::test::findProgram;

constexpr int generousMs = 120 * 1000;

bool jackServerAnswers(const std::string& serverName)
{
    jack_status_t status{};
    auto* client =
        jack_client_open("ravo-dialog-test", static_cast<jack_options_t>(JackNoStartServer | JackServerName),
                         &status, serverName.c_str());
    if (client == nullptr)
        return false;
    jack_client_close(client);
    return true;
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

    void moveTo(juce::Point<int> where)
    {
        XTestFakeMotionEvent(display, -1, where.x, where.y, CurrentTime);
        XSync(display, False);
    }

    void button(bool down)
    {
        XTestFakeButtonEvent(display, 1, down ? True : False, CurrentTime);
        XSync(display, False);
    }

    void click(juce::Point<int> where)
    {
        XTestFakeMotionEvent(display, -1, where.x, where.y, CurrentTime);
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        XSync(display, False);
    }

private:
    ::Display* display;
};

// Ends a process with a signal it can clean up after (a JACK server killed outright leaves
// its name registered, and the machine takes only a few), whichever way the test ends.
struct StopsWith final
{
    ChildProcess& process;
    int signal;
    ~StopsWith() { process.stop(signal, std::chrono::milliseconds(generousMs)); }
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

// The open pop-up menu's window: the one showing desktop window that is neither the
// dialog nor anything of the holder.
juce::Component* findMenuWindow(const juce::Component& dialog)
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
    {
        auto* window = desktop.getComponent(i);
        if (window != &dialog && window->isShowing() && window->getNumChildComponents() > 0 &&
            dynamic_cast<juce::DialogWindow*>(window) == nullptr)
            return window;
    }
    return nullptr;
}

// Counts the presses and releases that a component (or one inside it) has taken.
struct ButtonCount final : juce::MouseListener
{
    int downs = 0, ups = 0;
    void mouseDown(const juce::MouseEvent&) override { ++downs; }
    void mouseUp(const juce::MouseEvent&) override { ++ups; }
};

// The menu's items top to bottom, as the box lists them.
std::vector<juce::Component*> menuItems(juce::Component& menu)
{
    std::vector<juce::Component*> items;
    for (auto* child : menu.getChildren())
        if (child->isVisible() && child->getHeight() > 0)
            items.push_back(child);
    std::sort(items.begin(), items.end(), [](auto* a, auto* b) { return a->getY() < b->getY(); });
    return items;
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
    const StopsWith windowManagerStops{windowManager, SIGTERM};
    ASSERT_TRUE(ravo::test::waitFor([&] { return display.hasWindowManager(); },
                                    std::chrono::milliseconds(generousMs)))
        << "openbox did not start";

    // The holder's JACK client finds this server through the environment.
    const auto serverName = "ravo-dialog-" + std::to_string(::getpid());
    ::setenv("JACK_DEFAULT_SERVER", serverName.c_str(), 1);
    ::setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
    ChildProcess server({jackd, "-r", "-t", "10000", "-d", "dummy", "-r", "48000", "-p", "256"},
                        {"JACK_DEFAULT_SERVER=" + serverName, "JACK_NO_AUDIO_RESERVATION=1"},
                        homePath + "/jackd.log");
    const StopsWith serverStops{server, SIGTERM};
    ASSERT_TRUE(ravo::test::waitFor([&] { return jackServerAnswers(serverName); },
                                    std::chrono::milliseconds(generousMs)))
        << "the JACK server did not start";

    {
        vortel::VortelStandalonePluginHolder holder(nullptr);
        auto& devices = holder.deviceManager;
        devices.setCurrentAudioDeviceType("JACK", true);
        ASSERT_TRUE(dispatchMessagesUntil(
            [&] {
                return devices.getCurrentAudioDeviceType() == "JACK" &&
                       devices.getCurrentAudioDevice() != nullptr;
            },
            generousMs));

        holder.showAudioSettingsDialog();
        juce::DialogWindow* dialog = nullptr;
        // The dialog refers to the holder's device manager: it goes first.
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

        // Opens the box's menu with a click and clicks the item with this text; an empty text
        // once the device type is that one, else what went wrong. Every step waits for the
        // component to have taken the press or release it needs.
        const auto choose = [&](const juce::String& type) -> juce::String
        {
            int index = -1;
            for (int i = 0; i < typeBox->getNumItems(); ++i)
                if (typeBox->getItemText(i) == type)
                    index = i;
            if (index < 0)
                return "the box does not list " + type;

            // An open menu closes itself at once while no window of the program has the
            // input focus (to the framework, the user went to another program): the box is
            // clicked only once the window manager has given the dialog the focus.
            if (!dispatchMessagesUntil([&] { return dialog->getPeer()->isFocused(); }, generousMs))
                return "the dialog did not get the focus";

            ButtonCount boxButtons;
            typeBox->addMouseListener(&boxButtons, true);
            display.click(typeBox->getScreenBounds().getCentre());
            juce::Component* menu = nullptr;
            const auto opened = dispatchMessagesUntil(
                [&] { return (menu = findMenuWindow(*dialog)) != nullptr; }, generousMs);
            typeBox->removeMouseListener(&boxButtons);
            if (!opened)
                return boxButtons.downs == 0 ? "the box did not take the click" : "no menu opened";

            std::vector<juce::Component*> items;
            if (!dispatchMessagesUntil(
                    [&]
                    {
                        items = menuItems(*menu);
                        return static_cast<int>(items.size()) == typeBox->getNumItems();
                    },
                    generousMs))
                return "the menu shows " + juce::String(static_cast<int>(items.size())) + " items";
            auto* item = items[static_cast<size_t>(index)];
            display.moveTo(item->getScreenBounds().getCentre());
            if (!dispatchMessagesUntil([&] { return item->isMouseOver(); }, generousMs))
                return "the pointer did not reach the item";

            // The menu takes no release in the first moments after it opens (so that the click
            // that opened it cannot choose): it is clicked until it has taken a release and
            // closed, each press and release waited for until the menu has taken it.
            ButtonCount menuButtons;
            const juce::Component::SafePointer<juce::Component> menuWindow(menu);
            menu->addMouseListener(&menuButtons, true);
            while (menuWindow != nullptr && menuWindow->isCurrentlyModal(false))
            {
                const auto downs = menuButtons.downs, ups = menuButtons.ups;
                display.button(true);
                if (!dispatchMessagesUntil([&] { return menuButtons.downs > downs; }, generousMs))
                    return "the menu did not take the press";
                display.button(false);
                if (!dispatchMessagesUntil([&] { return menuButtons.ups > ups; }, generousMs))
                    return "the menu did not take the release";
            }
            if (menuWindow != nullptr)
                menuWindow->removeMouseListener(&menuButtons);

            if (!dispatchMessagesUntil([&] { return devices.getCurrentAudioDeviceType() == type; },
                                       generousMs))
                return "the type is still " + devices.getCurrentAudioDeviceType();
            return {};
        };

        ASSERT_EQ(choose("ALSA"), "");
        ASSERT_EQ(choose("JACK"), "");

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

    EXPECT_TRUE(server.stop(SIGTERM, std::chrono::milliseconds(generousMs)));
    EXPECT_TRUE(windowManager.stop(SIGTERM, std::chrono::milliseconds(generousMs)));
}
