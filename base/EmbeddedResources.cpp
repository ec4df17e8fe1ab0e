#include "base/EmbeddedResources.h"

#include "RavoBinaryData.h"

#include <cstring>

namespace ravo
{
EmbeddedResource findEmbeddedResource(const char* originalFileName)
{
    namespace embedded = RavoBinaryData;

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
    return {};
}
} // namespace ravo
