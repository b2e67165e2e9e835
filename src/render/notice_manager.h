// The notices drawn over a map: the copyright line, legends, the scale bar and turn instructions.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "core/string.h"
#include "geometry/point.h"
#include "render/notice.h"

namespace HalvorineCore {

class CMap;
class GraphicsContext;
class Legend;

/** The kind of legend notice: any value but 1 and 2 is the legend. */
enum class TLegendType: int32_t
    {
    KLegend = 0,
    KScaleBar = 1,
    KTurnInstructions = 2
    };

/**
The notices of a view, shared by pointer between the views that show them (copies of a view for
other threads among them). It owns at most one notice under each key, and every operation
visits them in key order: the copyright line first, the turn instructions last.

Every operation holds the manager's mutex, the making and drawing of notice images included, so
views on several threads wait for one another's notices; a function given to Apply must not call
back into the manager. A notice installed anew starts enabled and not drawn with the map, unless
it replaces one under the same key, whose two flags it takes over.
*/
class CNoticeManager
    {
    public:
    static constexpr uint32_t KCopyrightKey = 1;
    static constexpr uint32_t KLegendKey = 2;
    static constexpr uint32_t KScaleBarKey = 3;
    static constexpr uint32_t KTurnInstructionsKey = 4;

    CNoticeManager() = default;
    CNoticeManager(const CNoticeManager&) = delete;
    CNoticeManager& operator=(const CNoticeManager&) = delete;

    /** The key of a kind of legend notice. */
    static uint32_t LegendKey(TLegendType aType);

    /** Calls the function on every enabled notice whose draw-automatically flag is aDrawAutomatically, in key order. */
    void Apply(const std::function<void(CNotice&)>& aFunction, bool aDrawAutomatically);
    /**
    Installs the copyright line, or removes it for an empty text. A failure (of memory alone) keeps
    the notice there was.
    */
    void SetCopyrightNotice(const String& aText);
    /**
    Installs a legend notice of the kind, or removes it for a null legend. A legend that replaces
    another is given the navigation record of the one it replaces, so that it goes on hearing
    what the other heard. A failure keeps the notice there was.
    */
    void SetLegend(std::shared_ptr<Legend> aLegend, const NoticePosition& aPosition, TLegendType aType);

    // What a view does with its notices.

    /** Draws every enabled notice not drawn with the map into the context, moved by -aOffset. */
    void DrawNotices(const CMap& aMap, GraphicsContext& aContext, const Point& aOffset);
    /**
    One image of every enabled notice not drawn with the map, as large as the part of the view
    they cover, with the place of its top-left corner; no image at (0, 0) when they cover none.
    */
    PositionedBitmap NoticeBitmap(const CMap& aMap);
    /** Sets the flag of every notice installed now. */
    void EnableNotices(bool aEnable);
    void DrawNoticesAutomatically(bool aAutomatic);
    bool HasNotices() const;
    /** Sets the flag of the notice under the key, if there is one. */
    void EnableNotice(uint32_t aKey, bool aEnable);
    /** False when there is no notice under the key. */
    bool NoticeEnabled(uint32_t aKey) const;

    private:
    /** Puts the notice under the key in place of the one there, taking over its flags. The mutex is held. */
    void Install(uint32_t aKey, std::unique_ptr<CNotice> aNotice);
    void ApplyLocked(const std::function<void(CNotice&)>& aFunction, bool aDrawAutomatically);

    mutable std::mutex m_mutex;
    std::map<uint32_t, std::unique_ptr<CNotice>> m_notices;
    };

} // namespace HalvorineCore
