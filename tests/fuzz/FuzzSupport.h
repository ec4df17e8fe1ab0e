#pragma once

#include "core/RavoProcessor.h"

#include <cstddef>
#include <cstdint>

// Shared by the fuzz targets: one processor for the whole run, made in a data folder of
// its own so that no fuzz input ever touches the user's settings or presets.
namespace ravo::fuzz
{
// Points XDG_DATA_HOME at a fresh temporary folder (removed at exit) and starts the
// framework. Call once, from LLVMFuzzerInitialize.
void initialise();

// The run's processor, created on first use.
RavoProcessor& processor();

// Stops the run (a crash for the fuzzer) when a parameter left 0..1 or is not finite, or
// when processing was left suspended.
void checkProcessor(RavoProcessor& processor);

// Stops the run when the shared XML reader takes the bytes (a document, or a host state
// block when isStateBlock) but the framework's parser reads the same text as another
// element, beyond the differences the reader lists, or when, written again by any of our
// writers (presets, settings files, the standalone program's properties, host state
// blocks), they are refused or read as another element: whatever a reader takes must
// survive being saved.
void checkXmlReader(const void* data, size_t size, bool isStateBlock = false);

// The run's temporary data folder.
juce::File dataFolder();
} // namespace ravo::fuzz
