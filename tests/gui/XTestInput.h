#pragma once

// Real input on the virtual display through the X server's test extension, for code that
// asks the server for the live state (keys held, mouse buttons down) instead of reading
// the event. Kept apart from the framework's headers: Xlib's macros clash with them.
#include <functional>
#include <string>

namespace ravo::test
{
// Holds a key down on the server for its lifetime: the key given by its character
// (e.g. 'a'), pressed at construction and let up at destruction or by release().
class HeldServerKey
{
public:
    explicit HeldServerKey(char character);
    ~HeldServerKey();
    HeldServerKey(const HeldServerKey&) = delete;
    HeldServerKey& operator=(const HeldServerKey&) = delete;

    void release();
    // False when the server has no test extension or no key for the character.
    bool isHeld() const noexcept { return held; }

private:
    unsigned int keycode = 0;
    bool held = false;
};

// Holds a mouse button (1 left, 3 right) down on the server for its lifetime, with the
// pointer parked in the screen's bottom-right corner, away from every test window, so
// the press itself reaches none of them.
class HeldServerButton
{
public:
    explicit HeldServerButton(unsigned int button);
    ~HeldServerButton();
    HeldServerButton(const HeldServerButton&) = delete;
    HeldServerButton& operator=(const HeldServerButton&) = delete;

    bool isHeld() const noexcept { return held; }

private:
    unsigned int button;
    bool held = false;
};

// Reads the CLIPBOARD selection's text through the server, as another program would:
// asks its owner for UTF-8 text, then calls waitUntil (which runs the caller's message
// loop, so an owner in this process can answer) until the answer is in. Empty when there
// is no owner, it refused, or no answer came.
std::string clipboardTextFromServer(const std::function<bool(const std::function<bool()>&)>& waitUntil);

// Gives the server's keyboard focus to a top-level window (its native handle).
void focusServerWindow(void* nativeWindowHandle);
} // namespace ravo::test
