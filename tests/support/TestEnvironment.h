#pragma once

#include <string>

namespace ravo::test
{
// A notifications server address on which nothing listens: port 1 of the loopback.
inline constexpr const char* unreachableNewsServer = "http://127.0.0.1:1/";

// Points XDG_DATA_HOME and HOME at a fresh temporary folder for the whole test run, so
// no test reads or writes the real user's settings and presets, and points the
// notifications fetch at unreachableNewsServer. Returns that folder.
std::string isolateUserFolders();

// The temporary folder chosen by isolateUserFolders.
const std::string& testHome();
} // namespace ravo::test
