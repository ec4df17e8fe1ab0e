/*
 * Loads the padlock resources embedded in the build and turns them into a decoded picture or a
 * recoloured menu icon. When the named resource is absent, it returns an invalid image or null
 * instead.
 */
#include "gui/LockMenuItems.h"

#include "base/EmbeddedResources.h"

namespace vortel::lockMenu
{
juce::Image padlockPicture(bool closed)
{
    const auto resource = ravo::findEmbeddedResource(closed ? "lock.png" : "unlock.png");
    if (!resource.exists())
        return {};
    // The image cache keeps one decoded copy per process.
    return juce::ImageCache::getFromMemory(resource.data, resource.size);
}

std::unique_ptr<juce::Drawable> padlockMenuIcon(bool closed, juce::Colour colour)
{
    const auto resource = ravo::findEmbeddedResource(closed ? "lock-solid.svg" : "unlock-solid.svg");
    if (!resource.exists())
        return nullptr;
    // Parsing can yield null for data it cannot read, so the recolour is guarded and null passes
    // through to the caller.
    auto icon = juce::Drawable::createFromImageData(resource.data, static_cast<size_t>(resource.size));
    if (icon != nullptr)
        icon->replaceColour(juce::Colours::black, colour);
    return icon;
}
} // namespace vortel::lockMenu
