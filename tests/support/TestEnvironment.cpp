#include "support/TestEnvironment.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace ravo::test
{
namespace
{
std::string& home()
{
    static std::string folder;
    return folder;
}
} // namespace

std::string isolateUserFolders()
{
    if (!home().empty())
        return home();

    std::string pattern = "/tmp/ravo-test-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot create a temporary home folder");

    home() = pattern;
    const std::string data = pattern + "/data";
    setenv("HOME", pattern.c_str(), 1);
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (pattern + "/config").c_str(), 1);

    // Every processor fetches its notifications at construction. Under test the fetch
    // goes to a closed loopback port unless a test points the maker-wide setting at a
    // server of its own, and never through a proxy.
    setenv("RAVO_NEWS_SERVER", unreachableNewsServer, 1);
    for (const char* proxy :
         {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"})
        unsetenv(proxy);
    return home();
}

const std::string& testHome()
{
    return home();
}
} // namespace ravo::test
