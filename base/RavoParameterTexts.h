#pragma once

#include "base/VortelParameterBool.h"
#include "base/VortelParameterFloat.h"

#include <array>

// The texts and parsing of Ravo's continuous parameters that have a display of their
// own (LFO rate, DCO LFO depth, chorus rate, echo rate, ...). Each works on the 0..1
// value of its parameter. The sync-dependent ones are given the slot that will hold
// their sync parameter and read it each time they run; an empty slot (while the
// parameters are still being created) reads as sync off.
namespace ravo
{
// A text and a parse function for the range form of vortel::VortelParameterFloat.
struct FloatTexts
{
    vortel::VortelParameterFloat::ValueToText text;
    vortel::VortelParameterFloat::TextToValue parse;
};

// Note values of the synced LFO, index 0 (fastest) to 23.
extern const std::array<const char*, 24> lfoDivisions;
// Note values of the synced echo, index 0 (longest) to 20.
extern const std::array<const char*, 21> echoDivisions;
// Step lengths of the synced arpeggiator, index 0 (slowest) to 23.
extern const std::array<const char*, 24> arpeggiatorDivisions;

// The echo division a 0..1 "Echo Rate" value selects. Computed in single precision so
// that the value k / 20 selects division k for every k; the echo's delay time must use
// this same function.
int echoDivisionIndex(float value) noexcept;

FloatTexts lfoRateTexts(vortel::VortelParameterBool* const& lfoSync);
FloatTexts dcoLfoTexts(vortel::VortelParameterBool* const& dcoLfoExtended);
FloatTexts chorusRateTexts();
FloatTexts echoRateTexts(vortel::VortelParameterBool* const& echoSync);
FloatTexts springPreDelayTexts();
FloatTexts arpeggiatorRateTexts(vortel::VortelParameterBool* const& arpeggiatorSync);
FloatTexts bendDcoTexts();
FloatTexts modDcoTexts();
FloatTexts modVcfTexts();
FloatTexts tuneTexts();
} // namespace ravo
