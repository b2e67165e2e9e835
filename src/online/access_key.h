// Where the access key of an online service may go.
#pragma once

#include <string>

namespace Tresk {

/**
Whether a request to aUrl may carry an access key: only over "https:", or over plain "http:" to
the host's own loopback address (127.0.0.0/8, "localhost" or [::1]), where nobody else can read
it on the way. Letter case of the scheme and host does not matter.
*/
bool KeyMayBeSentTo(const std::string& aUrl);

} // namespace Tresk
