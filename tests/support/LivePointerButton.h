#pragma once

namespace ravo::test
{
// Holds a real mouse button down on the virtual display (XTest) for as long as it lives,
// with the pointer parked in the screen's far corner, away from every window. Controls
// that read the buttons from the live state rather than from the event see it pressed,
// while the synthetic events still go only where the test sends them. Kept apart from
// every other header: Xlib's macros clash with the test framework's names.
class LivePointerButton
{
public:
    // button: 1 left, 2 middle, 3 right.
    explicit LivePointerButton(unsigned int button);
    ~LivePointerButton();

    LivePointerButton(const LivePointerButton&) = delete;
    LivePointerButton& operator=(const LivePointerButton&) = delete;

private:
    void* display = nullptr;
    unsigned int button;
};
} // namespace ravo::test
