/*
 * Keeps the map's notices in a key-ordered map guarded by one mutex, and turns them into images.
 * The setters build the new notice before locking; Install then puts it under its key, or erases
 * the key when the notice is null. DrawNotices and NoticeBitmap go through ApplyLocked, which
 * visits only enabled notices whose draw-automatically flag matches. NoticeBitmap walks the
 * notices twice: once to measure the area they cover, then to draw them into a bitmap of that
 * size. Locking methods take the mutex once and call only unlocked helpers inside, since
 * std::mutex is not recursive.
 */
#include "render/notice_manager.h"

#include <utility>

#include "graphics/context/color_bitmap_context.h"
#include "graphics/paint/bitmap.h"
#include "render/map.h"

namespace HalvorineCore {

namespace {

/** The pixels an image covers at its place, held to the 32-bit range; empty without an image. */
Rect Covered(const PositionedBitmap& aBitmap)
    {
    if (!aBitmap.bitmap)
        return Rect();
    const Point& at = aBitmap.position;
    // The sums are done in double so that a corner near the 32-bit limit clamps instead of
    // wrapping; for example, x 2147483000 plus width 1000 gives 2147483647.
    return Rect(at.x, at.y, SaturatedTruncate(double(at.x) + aBitmap.bitmap->Width()),
                SaturatedTruncate(double(at.y) + aBitmap.bitmap->Height()));
    }

Point Moved(const Point& aPoint, const Point& aBy)
    {
    // Subtracts aBy, so a notice at (100, 50) drawn with offset (20, 10) lands at (80, 40).
    return Point(SaturatedTruncate(double(aPoint.x) - aBy.x), SaturatedTruncate(double(aPoint.y) - aBy.y));
    }

} // namespace

uint32_t CNoticeManager::LegendKey(TLegendType aType)
    {
    switch (aType)
        {
        case TLegendType::KScaleBar:
            return KScaleBarKey;
        case TLegendType::KTurnInstructions:
            return KTurnInstructionsKey;
        // Any other value, KLegend included, maps to KLegendKey.
        default:
            return KLegendKey;
        }
    }

void CNoticeManager::Apply(const std::function<void(CNotice&)>& aFunction, bool aDrawAutomatically)
    {
    std::lock_guard<std::mutex> lock(m_mutex);
    ApplyLocked(aFunction, aDrawAutomatically);
    }

void CNoticeManager::ApplyLocked(const std::function<void(CNotice&)>& aFunction, bool aDrawAutomatically)
    {
    for (const auto& [key, notice]: m_notices)
        if (notice->Enabled() && notice->DrawAutomatically() == aDrawAutomatically)
            aFunction(*notice);
    }

void CNoticeManager::SetCopyrightNotice(const String& aText)
    {
    // The notice is built outside the lock. An empty text gives null, which Install takes as
    // removal.
    std::unique_ptr<CNotice> notice = aText.Length() ? std::make_unique<CCopyrightNotice>(aText) : nullptr;
    std::lock_guard<std::mutex> lock(m_mutex);
    Install(KCopyrightKey, std::move(notice));
    }

void CNoticeManager::SetLegend(std::shared_ptr<Legend> aLegend, const NoticePosition& aPosition, TLegendType aType)
    {
    std::unique_ptr<CNotice> notice = aLegend ? std::make_unique<CLegendNotice>(aLegend, aPosition) : nullptr;
    const uint32_t key = LegendKey(aType);
    std::lock_guard<std::mutex> lock(m_mutex);
    // The old notice's navigation state must be read here, before Install replaces and destroys
    // it. It goes to the shared legend that the new notice already holds.
    if (aLegend)
        if (const auto old = m_notices.find(key); old != m_notices.end())
            if (std::shared_ptr<ThreadSafeNavigationState> state = old->second->NavigationState())
                NoticeLegend(*aLegend).SetNavigationState(std::move(state));
    Install(key, std::move(notice));
    }

void CNoticeManager::Install(uint32_t aKey, std::unique_ptr<CNotice> aNotice)
    {
    if (!aNotice)
        {
        m_notices.erase(aKey);
        return;
        }
    // The only allocation comes first, so that a failure changes nothing.
    const auto [slot, added] = m_notices.try_emplace(aKey);
    // A replacement takes over the old notice's enabled and draw-automatically flags before the
    // assignment below frees the old notice.
    if (!added)
        {
        aNotice->SetEnabled(slot->second->Enabled());
        aNotice->SetDrawAutomatically(slot->second->DrawAutomatically());
        }
    slot->second = std::move(aNotice);
    }

void CNoticeManager::DrawNotices(const CMap& aMap, GraphicsContext& aContext, const Point& aOffset)
    {
    std::lock_guard<std::mutex> lock(m_mutex);
    ApplyLocked([&](CNotice& aNotice)
        {
        const PositionedBitmap& image = aNotice.GetBitmap(aMap);
        if (image.bitmap)
            aContext.DrawBitmap(*image.bitmap, Moved(image.position, aOffset));
        }, false);
    }

PositionedBitmap CNoticeManager::NoticeBitmap(const CMap& aMap)
    {
    std::lock_guard<std::mutex> lock(m_mutex);
    Rect area;
    // The first pass takes the union of the notices' rectangles. For example, (10,10)-(60,30) and
    // (40,20)-(100,50) give (10,10)-(100,50), which is then clipped to the map.
    ApplyLocked([&](CNotice& aNotice) { area.Combine(Covered(aNotice.GetBitmap(aMap))); }, false);
    area.Intersection(Rect(0, 0, aMap.Width(), aMap.Height()));
    PositionedBitmap result;
    // Nothing visible gives a result with a null bitmap at the default position.
    if (area.IsEmpty())
        return result;
    C32BitColorBitmapGraphicsContext context(aMap.Engine(), int32_t(area.Width()), int32_t(area.Height()));
    ApplyLocked([&](CNotice& aNotice)
        {
        const PositionedBitmap& image = aNotice.GetBitmap(aMap);
        if (image.bitmap)
            context.DrawBitmap(*image.bitmap, Moved(image.position, area.min));
        }, false);
    result.bitmap = std::make_unique<Bitmap>(std::move(*context.Bitmap()));
    result.position = area.min;
    return result;
    }

void CNoticeManager::EnableNotices(bool aEnable)
    {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& [key, notice]: m_notices)
        notice->SetEnabled(aEnable);
    }

void CNoticeManager::DrawNoticesAutomatically(bool aAutomatic)
    {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& [key, notice]: m_notices)
        notice->SetDrawAutomatically(aAutomatic);
    }

bool CNoticeManager::HasNotices() const
    {
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_notices.empty();
    }

void CNoticeManager::EnableNotice(uint32_t aKey, bool aEnable)
    {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (const auto found = m_notices.find(aKey); found != m_notices.end())
        found->second->SetEnabled(aEnable);
    }

bool CNoticeManager::NoticeEnabled(uint32_t aKey) const
    {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_notices.find(aKey);
    // A missing key reads as disabled.
    return found != m_notices.end() && found->second->Enabled();
    }

} // namespace HalvorineCore
