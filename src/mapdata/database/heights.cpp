/*
 * Reads terrain heights from the height rasters of a set of databases. Height tries the held
 * rasters first. In the cached form it then searches the metres layers, then the feet layers, over
 * the one-unit cell holding the point, and stores the raster that answered in a held entry. Fill
 * inverts the raster's transform and stamps the use counter that Height also bumps on each hit.
 * EntryToReplace chooses an entry by that counter, so the cache works as least recently used.
 */
#include "mapdata/database/heights.h"

#include <cmath>
#include <utility>

#include "core/result.h"
#include "geometry/clip_region.h"
#include "graphics/paint/bitmap.h"
#include "mapdata/database/map_database.h"
#include "mapdata/map_object.h"
#include "search/find.h"

namespace HalvorineCore {

const String THeightGetter::iMetresLayer("terrain-height-metres/");
const String THeightGetter::iFeetLayer("terrain-height-feet/");

namespace {

/** Whether the object carries a raster placed on the map. */
bool IsRaster(const MapObject& aObject)
    {
    // Both are needed: a bitmap without a transform cannot be placed on the map.
    return aObject.Bitmap() && aObject.BitmapTransform();
    }

bool HasSixteenBitHeights(const MapObject& aObject)
    {
    // Dereferences the bitmap unchecked, so callers test IsRaster first.
    return aObject.Bitmap()->Type() == K16BitMonoBitmap;
    }

} // namespace

// m_cache starts as aCacheSize empty entries, each with a null object and lastUse 0, so
// EntryToReplace fills them before evicting anything.
THeightGetter::THeightGetter(std::shared_ptr<CMapDataBaseArray> aArray, uint32_t aGeneration, unsigned aCacheSize):
    m_array(std::move(aArray)),
    m_generation(aGeneration),
    m_cache(aCacheSize)
    {
    // Only raw pointers are kept here; m_array keeps the databases alive for the getter's life.
    if (m_array)
        for (const std::shared_ptr<CMapDataBase>& dataBase: *m_array)
            m_dataBases.push_back(dataBase.get());
    }

// Here m_cache starts empty and grows by one entry for each placeable raster found; rasters whose
// transform cannot be inverted are dropped.
THeightGetter::THeightGetter(const std::vector<CMapDataBase*>& aDataBases):
    m_dataBases(aDataBases),
    m_preloaded(true)
    {
    FindInLayers(m_dataBases, iMetresLayer, ClipRegion(Rect()), [this](std::unique_ptr<MapObject> aObject)
        {
        if (IsRaster(*aObject))
            {
            TData entry;
            if (Fill(entry, std::move(aObject)))
                m_cache.push_back(std::move(entry));
            }
        return true;
        }, nullptr);
    }

THeightGetter::~THeightGetter() = default;

bool THeightGetter::Fill(TData& aEntry, std::unique_ptr<MapObject> aObject)
    {
    // The transform is copied, so the object's own transform stays as it was when it moves into
    // the entry.
    AffineTransform inverse = *aObject->BitmapTransform();
    // A raster whose transform cannot be inverted can give no height anywhere.
    try
        {
        inverse.Invert();
        }
    catch (const Result&)
        {
        return false;
        }
    aEntry.sixteenBit = HasSixteenBitHeights(*aObject);
    aEntry.inverseTransform = inverse;
    aEntry.bounds = aObject->CBox();
    // Pre-increment, so a filled entry gets a stamp of at least 1 and is never taken for an unused
    // one.
    aEntry.lastUse = ++m_useCounter;
    aEntry.object = std::move(aObject);
    return true;
    }

THeightGetter::TData& THeightGetter::EntryToReplace()
    {
    // Assumes at least one entry; Search calls this only when m_cache is not empty.
    TData* chosen = &m_cache.front();
    for (TData& entry: m_cache)
        {
        // An unused entry is returned at once, before any least-recently-used comparison.
        if (entry.lastUse == 0)
            return entry;
        if (entry.lastUse < chosen->lastUse)
            chosen = &entry;
        }
    return *chosen;
    }

double THeightGetter::Height(const Point2<double>& aPoint)
    {
    // NaN or infinite coordinates give the unknown height without touching the cache or the
    // databases.
    if (!std::isfinite(aPoint.x) || !std::isfinite(aPoint.y))
        return KUnknownHeight;
    // The cell of the point: a raster holds it when its box holds the cell's lower corner.
    const Point corner(SaturatedTruncate(std::floor(aPoint.x)), SaturatedTruncate(std::floor(aPoint.y)));
    // The corner is floored before truncation, so (12.7, -3.2) gives (12, -4) rather than (12,
    // -3).
    for (TData& entry: m_cache)
        {
        double height = KUnknownHeight;
        // The cheap box test comes first; GetHeight may still refuse a point inside the box, and
        // the loop then tries the next entry.
        if (entry.object && entry.bounds.Contains(corner) &&
            entry.object->GetHeight(aPoint, entry.sixteenBit, &entry.inverseTransform, height))
            {
            // A hit refreshes the stamp, so this entry becomes the last to be evicted.
            entry.lastUse = ++m_useCounter;
            return height;
            }
        }
    double height = KUnknownHeight;
    // The preloaded form never searches, so a point no preloaded raster covers stays unknown.
    if (!m_preloaded)
        {
        // The cell is one unit wide; clamping the +1 keeps a corner at INT32_MAX from overflowing
        // and gives a zero-width cell there.
        const Rect cell(corner.x, corner.y, int32_t(std::min<int64_t>(int64_t(corner.x) + 1, INT32_MAX)),
                        int32_t(std::min<int64_t>(int64_t(corner.y) + 1, INT32_MAX)));
        // Feet rasters are searched only when no metres raster gave a height.
        if (!Search(iMetresLayer, aPoint, cell, height))
            Search(iFeetLayer, aPoint, cell, height);
        }
    return height;
    }

bool THeightGetter::Search(const MString& aLayer, const Point2<double>& aPoint, const Rect& aCell, double& aHeight)
    {
    // Each database with a height there gives it in turn, so the last of them in database order
    // decides, and each takes a place in the cache.
    bool found = false;
    FindInLayers(m_dataBases, aLayer, ClipRegion(aCell), [&](std::unique_ptr<MapObject> aObject)
        {
        double height = KUnknownHeight;
        // Objects that are not placed rasters, or give no height here, are skipped and the search
        // continues.
        if (!IsRaster(*aObject) || !aObject->GetHeight(aPoint, HasSixteenBitHeights(*aObject), nullptr, height))
            return true;
        aHeight = height;
        found = true;
        // With a cache size of 0 the raster is not kept, so the next look-up at this spot searches
        // again.
        if (!m_cache.empty())
            Fill(EntryToReplace(), std::move(aObject));
        // Returning false once a height is taken.
        return false;
        }, nullptr);
    return found;
    }

} // namespace HalvorineCore
