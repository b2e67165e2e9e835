/*
 * Runs one request to completion on the HTTP layer. It builds the request, gathers the body
 * through a writer that stops at the length cap, and polls until the worker completes the
 * response. It then reports either the reply's status or KStatusTooLong.
 */
#include "online/fetch.h"

#include <chrono>
#include <thread>

#include "online/java_vm.h"

namespace Tresk {

std::string Fetch(const std::string& aUrl, const std::string& aBody, int& aStatus, size_t aMaximumLength, int aReadTimeout)
    {
    Init(HalvorineCore::TheJavaVm);
    Request request(aUrl.c_str());
    request.AddHeader("Accept", "application/octet-stream");
    request.SetReadTimeout(aReadTimeout);
    if (aBody.empty())
        request.SetMethod("GET");
    else
        {
        request.SetMethod("POST");
        request.AddHeader("Content-Type", "application/octet-stream");
        request.SetBody(aBody.data(), int(aBody.size()));
        }
    // Written by the worker until the response is complete, read here only after.
    std::string body;
    bool tooLong = false;
    request.SetResponseBodyWriter([&body, &tooLong, aMaximumLength](const void* aData, unsigned aLength) -> unsigned
        {
        // The check compares against the room left rather than computing body.size() + aLength, so
        // the default cap of npos cannot overflow. Returning 0 refuses the block and so ends the
        // transfer.
        if (aLength > aMaximumLength - body.size())
            {
            tooLong = true;
            return 0;
            }
        body.append(static_cast<const char*>(aData), aLength);
        return aLength;
        });
    Response response = request.Send();
    while (!response.IsComplete())
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    aStatus = tooLong ? KStatusTooLong : response.Status();
    return body;
    }

} // namespace Tresk
