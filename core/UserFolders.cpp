/*
 * Picks the folder shared by the maker's products: on Linux and BSD an absolute XDG_DATA_HOME or
 * else ~/.local/share, elsewhere the framework's common documents folder.
 */
#include "core/UserFolders.h"

#include <cstdlib>

namespace vortel
{
juce::File commonDocumentsFolder()
{
#if JUCE_LINUX || JUCE_BSD
    // The XDG rules ignore a relative XDG_DATA_HOME.
    const auto* rawDataHome = std::getenv("XDG_DATA_HOME");
    const auto dataHome = rawDataHome != nullptr ? juce::String::fromUTF8(rawDataHome) : juce::String();
    if (juce::File::isAbsolutePath(dataHome))
        return juce::File(dataHome);

    const auto home = juce::File::getSpecialLocation(juce::File::userHomeDirectory);
    // An unknown home gives an empty File rather than a relative .local/share.
    if (home == juce::File())
        return {};
    return home.getChildFile(".local/share");
#else
    return juce::File::getSpecialLocation(juce::File::commonDocumentsDirectory);
#endif
}
} // namespace vortel
