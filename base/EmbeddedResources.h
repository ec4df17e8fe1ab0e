#pragma once

// The files compiled into the plug-in (pictures, typefaces, the impulse response), found
// by their original file name. A build without a file answers an empty resource, so
// every user must cope with a missing one.
namespace ravo
{
struct EmbeddedResource
{
    const void* data = nullptr;
    int size = 0;

    bool exists() const noexcept { return data != nullptr && size > 0; }
};

// The embedded bytes of the file with this name (without folders, e.g. "background.png"),
// or an empty resource when the build does not carry it. Any thread.
EmbeddedResource findEmbeddedResource(const char* originalFileName);
} // namespace ravo
