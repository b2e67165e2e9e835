/*
 * Decides whether a URL may carry an access key. The URL is lower-cased, and "https" passes at
 * once. For "http", the authority is cut out and stripped of user information, then split into a
 * host and an optional numeric port. Only a host that is "localhost", "[::1]" or a dotted address
 * starting with 127 passes.
 */
#include "online/access_key.h"

#include <string_view>

#include "online/tresk.h"

namespace Tresk {

namespace {

/** Whether the text is a dotted IPv4 address of four decimal parts, each 0 to 255, whose first part is 127. */
bool IsIpv4Loopback(std::string_view aHost)
    {
    unsigned parts = 0;
    size_t i = 0;
    while (parts < 4)
        {
        unsigned value = 0;
        size_t digits = 0;
        // At most four digits are read, so the value cannot overflow. A fourth digit, as in
        // "1270", sets digits to 4 and fails the check below.
        while (i < aHost.size() && aHost[i] >= '0' && aHost[i] <= '9' && digits < 4)
            {
            value = value * 10 + unsigned(aHost[i++] - '0');
            digits++;
            }
        if (digits == 0 || digits > 3 || value > 255 || (parts == 0 && value != 127))
            return false;
        parts++;
        if (parts < 4)
            {
            if (i >= aHost.size() || aHost[i] != '.')
                return false;
            i++;
            }
        }
    return i == aHost.size();
    }

} // namespace

bool KeyMayBeSentTo(const std::string& aUrl)
    {
    const std::string url = LowerCase(aUrl.c_str());
    if (url.starts_with("https://"))
        return true;
    if (!url.starts_with("http://"))
        return false;
    std::string_view authority(url);
    authority.remove_prefix(7);
    // When none of these characters is present, find returns npos and substr keeps the whole rest.
    authority = authority.substr(0, authority.find_first_of("/?#\\"));
    // User information before the host names no host.
    const size_t at = authority.rfind('@');
    if (at != std::string_view::npos)
        authority.remove_prefix(at + 1);
    std::string_view host;
    std::string_view rest;
    if (authority.starts_with('['))
        {
        const size_t close = authority.find(']');
        if (close == std::string_view::npos)
            return false;
        host = authority.substr(0, close + 1);
        rest = authority.substr(close + 1);
        }
    else
        {
        const size_t colon = authority.find(':');
        host = authority.substr(0, colon);
        // The rest keeps its colon, so the port check below sees ":8080" rather than "8080".
        rest = colon == std::string_view::npos ? std::string_view() : authority.substr(colon);
        }
    // After the host only a port may follow.
    if (!rest.empty())
        {
        if (rest[0] != ':')
            return false;
        for (const char c: rest.substr(1))
            if (c < '0' || c > '9')
                return false;
        }
    return host == "localhost" || host == "[::1]" || IsIpv4Loopback(host);
    }

} // namespace Tresk
