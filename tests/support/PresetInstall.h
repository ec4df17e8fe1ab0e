#pragma once

namespace ravo::test
{
// Runs the install step's preset script (cmake/InstallPresets.cmake) with the test's data
// folder; whether it ran and succeeded.
bool runPresetInstall();
} // namespace ravo::test
