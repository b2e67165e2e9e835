#include "style/detail/icon_calls.h"

#include "core/result.h"

// The icon classes are not part of the library yet: until they are, every style sheet that makes
// or refers to an icon fails with 7 (unimplemented), and no style object ever holds an icon.

namespace HalvorineCore {

namespace Detail {

namespace {

constexpr uint32_t KUnimplemented = 7;

[[noreturn]] void NoIcons()
    {
    throw Result(KUnimplemented);
    }

} // namespace

double IconMaxDistanceFromOrigin(const CIcon&) { NoIcons(); }
Rect IconBounds(const CIcon&) { NoIcons(); }
void DrawIcon(const CIcon&, GraphicsContext&, const Point&, Color) { NoIcons(); }
const String& IconId(const CIcon&) { NoIcons(); }
void SetIconId(CIcon&, const MString&) { NoIcons(); }
bool IsBitmapIcon(const CIcon&) { NoIcons(); }
std::shared_ptr<Bitmap> IconBitmap(const CIcon&) { NoIcons(); }
std::shared_ptr<CIcon> FindRunTimeIcon(const CThreadSafeIconList&, const MString&) { NoIcons(); }

std::shared_ptr<CIcon> NewPathIcon(const MString&, double, const Paint&, const Paint&, double, bool) { NoIcons(); }

std::shared_ptr<CIcon> NewBitmapIcon(std::shared_ptr<CEngine>, InputStream&, unsigned, unsigned, int, int,
                                     const TextBuffer<8> (&)[4])
    {
    NoIcons();
    }

std::shared_ptr<CIcon> NewTextIcon(const MString&, const Font&) { NoIcons(); }

} // namespace Detail

} // namespace HalvorineCore
