#pragma once

// The product settings a hosting test starts from: the background hiss off. The hiss is
// the one sound source seeded differently in every processor, and a host cannot reseed
// it, so renders of two instances (or of two formats) match only without it. The hosts
// that use this link nothing of the product, so the file's place is worked out here as
// the product works it out.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace ravo::test
{
// The product settings file: in the data folder ($XDG_DATA_HOME when it is absolute, else
// ~/.local/share), the maker's folder "Quenlor", its "Settings" folder, "RAVO.qns". A link
// at either folder leads where the product goes too, as every step through it is followed.
inline std::filesystem::path productSettingsFile()
{
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    const auto data = dataHome != nullptr && dataHome[0] == '/'
                          ? std::filesystem::path(dataHome)
                          : std::filesystem::path(home != nullptr ? home : "") / ".local" / "share";
    return data / "Quenlor" / "Settings" / "RAVO.qns";
}

// Writes the product settings file into the isolated data folder; call before the first
// processor is made.
inline void turnOffBackgroundHiss()
{
    const auto file = productSettingsFile();
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n"
                           "<RAVO_GLOBAL_SETTINGS BackgroundNoise=\"0\"/>\r\n";
}
} // namespace ravo::test
