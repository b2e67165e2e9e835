/*
 * Sends the request body to the URL through the fetch library and returns the response text, with
 * its status in aStatus.
 */
#include "framework/framework.h"
#include "online/fetch.h"

namespace HalvorineCore {

std::string Framework::ReadFromUrl(const std::string& aUrl, const std::string& aBody, int& aStatus)
    {
    return Tresk::Fetch(aUrl, aBody, aStatus);
    }

} // namespace HalvorineCore
