#pragma once

// The names under which the settings files store each value, written once for the
// processor, the editor and the standalone program that read and write them.
// Maker-wide, shared by every product of the maker.
namespace vortel::makerSettingsKeys
{
inline constexpr const char* leftHandedMouse = "QN-LHMouse";
inline constexpr const char* accelerateGui = "QN-AccelerateGUI";
inline constexpr const char* notifications = "QN-pn1";
inline constexpr const char* notificationsServer = "QN-NewsServer";
} // namespace vortel::makerSettingsKeys

// This product's own.
namespace ravo::settingsKeys
{
inline constexpr const char* windowSize = "WindowSize";
inline constexpr const char* midiChannel = "MIDIchannel";
inline constexpr const char* gainBoost = "GainBoost";
inline constexpr const char* softClip = "SoftClip";
inline constexpr const char* backgroundNoise = "BackgroundNoise";
inline constexpr const char* brightness = "Brightness";
inline constexpr const char* contrast = "Contrast";
} // namespace ravo::settingsKeys
