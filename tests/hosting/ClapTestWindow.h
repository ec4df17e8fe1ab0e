#pragma once

// The host's own window for the plug-in's editor, on the display named by DISPLAY. Kept
// apart from the tests: Xlib's macros clash with the test framework's names.
#include <vector>

namespace ravo::test
{
class ClapTestWindow
{
public:
    ClapTestWindow(int width, int height);
    ~ClapTestWindow();
    ClapTestWindow(const ClapTestWindow&) = delete;
    ClapTestWindow& operator=(const ClapTestWindow&) = delete;

    bool isOpen() const noexcept { return window != 0; }
    unsigned long getId() const noexcept { return window; }

    struct Child
    {
        unsigned long id;
        int width, height;
        bool mapped;
    };
    // The windows placed directly inside this one.
    std::vector<Child> children() const;

    // How many different colours the window shows (1 while nothing painted into it).
    int countColours() const;

private:
    void* display = nullptr;
    unsigned long window = 0;
};
} // namespace ravo::test
