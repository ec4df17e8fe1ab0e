#pragma once

#include <string>

namespace ravo::test
{
// Points XDG_DATA_HOME and HOME at a fresh temporary folder for the whole test run, so
// no test reads or writes the real user's settings and presets. Returns that folder.
std::string isolateUserFolders();

// The temporary folder chosen by isolateUserFolders.
const std::string& testHome();
} // namespace ravo::test
