#pragma once

// The plain-text messages the parameter controls broadcast to the editor window. Both
// sides compare them exactly (case-sensitive), so each text is written once, here.
namespace vortel::messages
{
inline constexpr const char* lockParameterUpdate = "LockParameterUpdate";
inline constexpr const char* lockParameterAll = "LockParameterAll";
inline constexpr const char* unlockParameterAll = "unLockParameterAll";
inline constexpr const char* midiLearning = "midiLearning";
inline constexpr const char* midiLearnCancel = "midiLearnCancel";
inline constexpr const char* removeMidiLearned = "removeMidiLearned";
inline constexpr const char* knobName = "VortelKnobName";
} // namespace vortel::messages
