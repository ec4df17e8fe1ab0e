/*
 * Carries the processor's editor through the CLAP gui extension. create makes the editor once and
 * listens to it, setParent embeds it in the host's X11 window, and the size calls convert between
 * the host's physical pixels and the editor's logical ones using the peer's or the primary
 * display's scale. adjustSize and setSize both pass a requested size through constrained, so a
 * size the host was told to use is also one setSize accepts. When the editor resizes itself, the
 * listener asks the host to follow, except while resizingForHost marks a resize the host asked
 * for.
 */
#include "ClapEditorHost.h"

#include <cmath>
#include <cstring>

namespace ravo::clap
{
namespace
{
// Rounds to the nearest pixel and clamps negatives to zero before the unsigned cast: 500 logical
// at scale 1.25 gives 625.
std::uint32_t toPhysical(int logical, double scale)
{
    return static_cast<std::uint32_t>(std::max(0, juce::roundToInt(logical * scale)));
}

// The rounded inverse of toPhysical: 625 at scale 1.25 gives 500 again, and 751 at scale 1.5 gives
// 501.
int toLogical(std::uint32_t physical, double scale)
{
    return juce::roundToInt(static_cast<double>(physical) / scale);
}
} // namespace

ClapEditorHost::ClapEditorHost(juce::AudioProcessor& processorToShow, const clap_host_t* clapHost,
                               const clap_host_gui_t* gui)
    : processor(processorToShow), host(clapHost), hostGui(gui)
{
}

ClapEditorHost::~ClapEditorHost()
{
    if (editor != nullptr)
    {
        // The listener is removed before the editor is destroyed, so the editor no longer points
        // at this object.
        editor->removeComponentListener(this);
        editor.reset();
    }
}

bool ClapEditorHost::isApiSupported(const char* api, bool isFloating) noexcept
{
    // Only embedded X11 windows are taken; floating windows and every other window API are
    // refused.
    return api != nullptr && std::strcmp(api, CLAP_WINDOW_API_X11) == 0 && !isFloating;
}

bool ClapEditorHost::create()
{
    // A second call keeps the existing editor and succeeds.
    if (editor != nullptr)
        return true;
    editor.reset(processor.createEditorIfNeeded());
    if (editor == nullptr)
        return false;
    editor->addComponentListener(this);
    return true;
}

double ClapEditorHost::physicalScale() const
{
    // The scale of the editor's own window once it has a peer, otherwise the primary display's,
    // and 1.0 when no display is known.
    if (editor != nullptr)
        if (auto* peer = editor->getPeer())
            return peer->getPlatformScaleFactor();
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return display->scale;
    return 1.0;
}

bool ClapEditorHost::getSize(std::uint32_t& width, std::uint32_t& height) const
{
    if (editor == nullptr)
        return false;
    const double scale = physicalScale();
    width = toPhysical(editor->getWidth(), scale);
    height = toPhysical(editor->getHeight(), scale);
    return true;
}

bool ClapEditorHost::canResize() const
{
    return editor != nullptr && editor->isResizable();
}

bool ClapEditorHost::getResizeHints(clap_gui_resize_hints_t& hints) const
{
    if (editor == nullptr)
        return false;
    const bool resizable = editor->isResizable();
    hints.can_resize_horizontally = resizable;
    hints.can_resize_vertically = resizable;
    hints.preserve_aspect_ratio = false;
    hints.aspect_ratio_width = 0;
    hints.aspect_ratio_height = 0;

    if (auto* constrainer = editor->getConstrainer())
    {
        const double ratio = constrainer->getFixedAspectRatio();
        if (resizable && ratio > 0.0)
        {
            hints.preserve_aspect_ratio = true;
            // The ratio goes to the host as a fraction over 1000: a width-to-height ratio of 1.5
            // becomes 1500:1000. A fixed ratio is reported only for a resizable editor.
            hints.aspect_ratio_width = static_cast<std::uint32_t>(juce::roundToInt(ratio * 1000.0));
            hints.aspect_ratio_height = 1000;
        }
    }
    return true;
}

bool ClapEditorHost::adjustSize(std::uint32_t& width, std::uint32_t& height) const
{
    if (editor == nullptr || !editor->isResizable())
        return false;

    const double scale = physicalScale();
    // The host's proposal is converted to logical pixels, constrained, and converted back, so the
    // host gets the nearest size the editor will take.
    const auto bounds = constrained(toLogical(width, scale), toLogical(height, scale));
    width = toPhysical(bounds.getWidth(), scale);
    height = toPhysical(bounds.getHeight(), scale);
    return true;
}

juce::Rectangle<int> ClapEditorHost::constrained(int width, int height) const
{
    const auto current = editor->getBounds();
    // The current position is kept so that only the size changes. Without a constrainer, the size
    // comes back as it was asked.
    auto bounds = juce::Rectangle<int>(current.getX(), current.getY(), width, height);
    // The host drags the bottom-right corner.
    if (auto* constrainer = editor->getConstrainer())
        constrainer->checkBounds(bounds, current, {}, false, false, true, true);
    return bounds;
}

bool ClapEditorHost::setSize(std::uint32_t width, std::uint32_t height)
{
    if (editor == nullptr)
        return false;
    const double scale = physicalScale();
    const int logicalWidth = toLogical(width, scale), logicalHeight = toLogical(height, scale);

    // The editor takes its own size, or one its limits and aspect ratio allow: what
    // adjustSize gives, give or take the pixel that rounding to the ratio may cost.
    // Anything else is refused and the editor keeps its size.
    if (logicalWidth != editor->getWidth() || logicalHeight != editor->getHeight())
    {
        if (!editor->isResizable())
            return false;
        const auto allowed = constrained(logicalWidth, logicalHeight);
        // A request one pixel away from its constrained size is still set exactly as asked. Two or
        // more pixels away, it is refused.
        if (std::abs(allowed.getWidth() - logicalWidth) > 1 ||
            std::abs(allowed.getHeight() - logicalHeight) > 1)
            return false;
    }

    // While this is set, the listener's callback for this resize returns without asking the host
    // to resize again. The setter restores false when it leaves scope.
    const juce::ScopedValueSetter<bool> fromHost(resizingForHost, true);
    editor->setSize(logicalWidth, logicalHeight);
    return true;
}

bool ClapEditorHost::setParent(const clap_window_t& window)
{
    // Needs an editor, an X11 window that is not floating, and a non-zero window id.
    if (editor == nullptr || !isApiSupported(window.api, false) || window.x11 == 0)
        return false;

    // The editor becomes a child window of the host's window, as the framework's own
    // plug-in wrappers embed it on Linux.
    editor->addToDesktop(0, reinterpret_cast<void*>(window.x11));
    editor->setVisible(true);
    return true;
}

bool ClapEditorHost::show()
{
    if (editor == nullptr)
        return false;
    editor->setVisible(true);
    return true;
}

bool ClapEditorHost::hide()
{
    if (editor == nullptr)
        return false;
    editor->setVisible(false);
    return true;
}

void ClapEditorHost::componentMovedOrResized(juce::Component& component, bool, bool wasResized)
{
    // Ignores moves, resizes the host asked for, hosts without the gui extension, and components
    // other than the editor.
    if (!wasResized || resizingForHost || hostGui == nullptr || &component != editor.get())
        return;
    const double scale = physicalScale();
    // The host is handed the new size in physical pixels, the unit its setSize calls use.
    hostGui->request_resize(host, toPhysical(component.getWidth(), scale),
                            toPhysical(component.getHeight(), scale));
}
} // namespace ravo::clap
