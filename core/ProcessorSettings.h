#pragma once

#include "boundary/CheckedFileWriter.h"

#include <juce_core/juce_core.h>

class RavoProcessor;

// The processor's own use of the settings files: the load at construction and the save
// after the editor or the settings menu changed a window setting. Message thread.
namespace ravo::settings
{
// Reads the stored settings into the processor, holding each to the values the program
// can use. Returns true when the stored brightness or contrast asks for the GUI images to
// be regenerated.
bool loadProcessorSettings(RavoProcessor& processor);

// Writes the seven window keys to the product file and saves it; the save's result.
vortel::CheckedFileWriter::Outcome saveWindowSettings(RavoProcessor& processor);
} // namespace ravo::settings
