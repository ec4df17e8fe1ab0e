#pragma once

#include <initializer_list>
#include <vector>

namespace ravo::factory
{
// One parameter setting of a factory sound: a normalised value, or a choice label.
struct Setting
{
    Setting(const char* n, double v) : name(n), value(static_cast<float>(v)) {}
    // Switches and whole values (a plain 0 would otherwise read as a null label).
    Setting(const char* n, int v) : name(n), value(static_cast<float>(v)) {}
    Setting(const char* n, const char* l) : name(n), label(l) {}

    const char* name;
    float value = 0.0f;
    const char* label = nullptr;
};

// A factory sound: its folder, its name and what it changes from "Init".
struct Sound
{
    const char* folder;
    const char* name;
    std::vector<Setting> settings;
};

// The factory bank, folder by folder.
const std::vector<Sound>& factorySounds();
} // namespace ravo::factory
