#include "core/EmbeddedResources.h"

#include <cstring>

// The resource library's header is generated only when the build has resources to embed.
#if __has_include("BinaryData.h")
#include "BinaryData.h"
#define RAVO_EMBEDDED_NAMESPACE BinaryData
#elif __has_include("RavoBinaryData.h")
#include "RavoBinaryData.h"
#define RAVO_EMBEDDED_NAMESPACE RavoBinaryData
#endif

namespace ravo
{
EmbeddedResource findEmbeddedResource(const char* originalFileName)
{
#ifdef RAVO_EMBEDDED_NAMESPACE
    namespace embedded = RAVO_EMBEDDED_NAMESPACE;

    // The generated names are mangled ("4way_switch.png" becomes a valid identifier), so
    // the lookup goes through the list of original file names beside them.
    for (int i = 0; i < embedded::namedResourceListSize; ++i)
    {
        if (std::strcmp(embedded::originalFilenames[i], originalFileName) != 0)
            continue;

        EmbeddedResource resource;
        resource.data = embedded::getNamedResource(embedded::namedResourceList[i], resource.size);
        return resource;
    }
#else
    (void) originalFileName;
#endif
    return {};
}
} // namespace ravo
