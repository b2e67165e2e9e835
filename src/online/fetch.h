// A blocking HTTP request for callers that want the whole reply at once.
#pragma once

#include <cstddef>
#include <string>

#include "online/tresk.h"

namespace Tresk {

/** The status of a reply longer than its reader takes. */
constexpr int KStatusTooLong = -4;

/**
Fetches aUrl with "Accept: application/octet-stream": a GET for an empty aBody, else a POST of it
with "Content-Type: application/octet-stream". Hands the process's Java VM to the layer first.
Blocks, polling every 100 ms; aStatus receives the reply's status (negative when the transfer
failed, KStatusTooLong when the body would pass aMaximumLength, which ends the transfer) and the
body is returned as it came. aReadTimeout (milliseconds) bounds how long the reply may stall.
*/
std::string Fetch(const std::string& aUrl, const std::string& aBody, int& aStatus, size_t aMaximumLength = std::string::npos,
                  int aReadTimeout = KDefaultReadTimeout);

} // namespace Tresk
