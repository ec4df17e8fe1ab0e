#pragma once

// The product settings a hosting test starts from: the background hiss off. The hiss is
// the one sound source seeded differently in every processor, and a host cannot reseed
// it, so renders of two instances (or of two formats) match only without it.
#include "support/TestEnvironment.h"

#include <filesystem>
#include <fstream>

namespace ravo::test
{
// Writes the product settings file into the isolated data folder; call before the first
// processor is made.
inline void turnOffBackgroundHiss()
{
    const auto folder = std::filesystem::path(testHome()) / "data" / "Quenlor" / "Settings";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "RAVO.qns") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n"
                                          "<RAVO_GLOBAL_SETTINGS BackgroundNoise=\"0\"/>\r\n";
}
} // namespace ravo::test
