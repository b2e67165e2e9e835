// Reads arbitrary bytes as a view state and as a perspective camera. Every failure must be a
// result that leaves the value as it was, a view state read must give a size a view may have, and
// whatever is read must read back from its own XML as it was.

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/result.h"
#include "framework/view_state.h"

using namespace HalvorineCore;

namespace {

void Check(bool condition)
    {
    if (!condition)
        __builtin_trap();
    }

/** A state away from the defaults, to see that a failed read leaves it alone. */
ViewState Before()
    {
    ViewState state;
    state.width = 77;
    state.viewCenter = Point2<double>(3.5, -7.25);
    state.perspective = true;
    state.perspectiveParam.height = 99;
    state.perspectiveParam.autoAzimuth = false;
    return state;
    }

/** Read, then written, then read and written again: the same text, whatever the numbers (not-a-number included). */
template<class T> void CheckRoundTrip(const T& aValue)
    {
    const std::string xml = aValue.ToXml();
    T again;
    Check(again.ReadFromXml(xml.c_str()) == KErrorNone);
    Check(again.ToXml() == xml);
    }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
    {
    if (size > 65536)
        return 0;
    // The readers take NUL-terminated text: a NUL in the input ends it there.
    const std::string text(reinterpret_cast<const char*>(data), size);

    ViewState state = Before();
    const Result read = state.ReadFromXml(text.c_str());
    Check(read == KErrorNone || read == KErrorCorrupt || read == KErrorInvalidParameter);
    if (read)
        Check(state.ToXml() == Before().ToXml());
    else
        {
        Check(state.width >= ViewState::KMinSize && state.width <= ViewState::KMaxSize);
        Check(state.height >= ViewState::KMinSize && state.height <= ViewState::KMaxSize);
        CheckRoundTrip(state);
        }

    PerspectiveParam param = Before().perspectiveParam;
    const Result readParam = param.ReadFromXml(text.c_str());
    Check(readParam == KErrorNone || readParam == KErrorCorrupt);
    if (readParam)
        Check(param.ToXml() == Before().perspectiveParam.ToXml());
    else
        CheckRoundTrip(param);
    return 0;
    }
