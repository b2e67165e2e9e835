// One frame of the vector-tile renderer: the animated view, the choice of zoom and tiles, the
// substitutes for tiles not ready yet, and the label sets faded into each other.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "framework/framework.h"
#include "geometry/tile.h"
#include "mapdata/dataset/map_data_set.h"
#include "mapdata/reserved_names.h"
#include "render/gles/vector_tile_server.h"

namespace HalvorineCore {

namespace {

// The route layer's name is built once; Set checks it to decide whether the route vector is shown.
const String KVtFrameRouteVectorLayerName(KRouteVectorLayer);

constexpr double KVtFrameRadiansPerDegree = std::numbers::pi / 180;
constexpr double KVtFrameDegreesPerRadian = 180 / std::numbers::pi;
// Changes of scale by more than 8 times either way jump instead of animating. From 1:10000,
// 1:50000 (ratio 0.2) animates, but 1:100000 (ratio 0.1, below 1/8) jumps.
constexpr double KVtFrameMaxAnimatedScaleRatio = 8;
// Draw runs the automatic map loader at most once per second.
constexpr int64_t KVtFrameAutoMapLoadingNanoseconds = 1'000'000'000;
constexpr int64_t KVtFrameLabelFadeNanoseconds = 200'000'000;
constexpr int64_t KVtFrameNanosecondsPerMillisecond = 1'000'000;
constexpr double KVtFrameLabelFadeMilliseconds = 200;
// Draw sets the cache limit to 6 entries per tile requested in the frame, but never below 64. For
// example, 20 requests give 120 and 5 requests give 64.
constexpr unsigned KVtFrameMinTileCacheLimit = 64;
constexpr unsigned KVtFrameTileCacheEntriesPerRequest = 6;
constexpr int KVtFrameAncestorLevels = 4;

/** An angle in radians brought into [-pi, pi] by one turn at most. */
double VtFrameWithinHalfTurn(double aAngle)
    {
    // Only one turn is added or removed. For example, 3.5 rad becomes about -2.78 rad, but 7 rad
    // would stay out of range.
    if (aAngle > std::numbers::pi)
        return aAngle - 2 * std::numbers::pi;
    if (aAngle < -std::numbers::pi)
        return aAngle + 2 * std::numbers::pi;
    return aAngle;
    }

RectFP VtFrameCornerBounds(const std::array<Point2<double>, 4>& aCorners)
    {
    // The bounds start at the first corner, so they always enclose real points.
    RectFP bounds(aCorners[0], aCorners[0]);
    for (const Point2<double>& p: aCorners)
        {
        bounds.min.x = std::min(bounds.min.x, p.x);
        bounds.min.y = std::min(bounds.min.y, p.y);
        bounds.max.x = std::max(bounds.max.x, p.x);
        bounds.max.y = std::max(bounds.max.y, p.y);
        }
    return bounds;
    }

/** The first and last of a run of tile numbers, held to the zoom's tiles and to aSpan about aCentre. */
void VtFrameHoldTileRun(int32_t& aFirst, int32_t& aLast, int32_t aCentre, int32_t aTiles, int32_t aSpan)
    {
    // Example: with 16 tiles, run -2 ... 20, centre 8 and span 6, the run is clamped to 0 ... 15
    // and then centred to 5 ... 10. With centre 14 instead, the tentative run is 11 ... 15, and
    // the last line shifts its start back to give 10 ... 15, still six tiles.
    aFirst = std::clamp(aFirst, 0, aTiles - 1);
    aLast = std::clamp(aLast, 0, aTiles - 1);
    if (aLast - aFirst + 1 <= aSpan)
        return;
    const int32_t centre = std::clamp(aCentre, aFirst, aLast);
    const int32_t first = std::max(aFirst, centre - aSpan / 2);
    const int32_t last = std::min(aLast, first + aSpan - 1);
    aFirst = std::max(aFirst, last - aSpan + 1);
    aLast = last;
    }

// The generation is ignored here, so an older rendering of the same tile can serve as a
// substitute.
bool VtFrameSameTile(const VectorTileSpec& aA, const VectorTileSpec& aB)
    {
    return aA.x == aB.x && aA.y == aB.y && aA.zoom == aB.zoom && aA.kind == aB.kind;
    }

} // namespace

// TMapState

void TMapState::Set(const Framework& aFramework)
    {
    viewState = aFramework.ViewState();
    center = aFramework.ConvertPointInternal(viewState.viewCenter, CoordType::KDegrees, CoordType::KMap);
    FixedSizeContourFP<4, true> corners;
    // A failing GetView throws its Result. TThreadSafeMapState::Set catches it and keeps the last
    // good state.
    if (Result result = aFramework.GetView(corners, CoordType::KMap))
        throw result;
    for (unsigned i = 0; i < 4; i++)
        viewCorners[i] = Point2<double>(corners.m_points[i].x, corners.m_points[i].y);
    mapTransform3D = aFramework.MapTransform3D();
    mapTransform = aFramework.MapTransform2D();
    perspectiveTransform = aFramework.PerspectiveTransform();
    // Flags are rebuilt from scratch. Heading is only set when the course is valid, and route
    // display only counts when the position is known.
    flags = 0;
    NavigationData data;
    double headingDegrees = 0;
    aFramework.GetNavigationData(data, headingDegrees);
    if (data.validity & NavigationData::KPositionValid)
        {
        location = aFramework.ConvertPointInternal(data.position, CoordType::KDegrees, CoordType::KMap);
        flags |= KLocationKnown;
        if (aFramework.LayerIsEnabled(KVtFrameRouteVectorLayerName))
            flags |= KRouteVectorEnabled;
        if (data.validity & NavigationData::KCourseValid)
            {
            heading = headingDegrees * KVtFrameRadiansPerDegree;
            flags |= KHeadingKnown;
            }
        }
    }

TMapState TMapState::Interpolate(const Framework& aFramework, const TMapState& aTarget, double aT) const
    {
    // Out-of-range fractions return an end state unchanged.
    if (aT <= 0)
        return *this;
    if (aT >= 1)
        return aTarget;
    const HalvorineCore::ViewState& a = viewState;
    const HalvorineCore::ViewState& b = aTarget.viewState;
    // Views with different projection or size cannot be blended, so the result switches from one
    // to the other halfway.
    if (a.perspective != b.perspective || a.width != b.width || a.height != b.height || !(a.perspectiveParam == b.perspectiveParam))
        return aT < 0.5 ? *this : aTarget;

    TMapState result = *this;
    result.viewState.scaleDenominator = a.scaleDenominator + (b.scaleDenominator - a.scaleDenominator) * aT;
    // Rotation takes the shorter way round. Example: from 350° to 10°, the turn is -20°, so at aT
    // 0.5 the rotation is 360°, which fmod makes 0°.
    const double turn = VtFrameWithinHalfTurn((a.rotation - b.rotation) * KVtFrameRadiansPerDegree);
    double rotation = std::fmod(a.rotation - turn * aT * KVtFrameDegreesPerRadian, 360);
    if (rotation < 0)
        rotation += 360;
    result.viewState.rotation = rotation;
    result.mapTransform = mapTransform.Interpolate(aTarget.mapTransform, aT);
    // The 3D transform is rebuilt from the blended 2D one, with the perspective appended only when
    // it is on, so it matches the blended view.
    result.mapTransform3D = Transform3D(result.mapTransform.Transform());
    result.mapTransform3D.Scale(1.0 / 64, 1.0 / 64, 1.0 / 64);
    Transform3D inversePerspective;
    if (a.perspective)
        {
        result.mapTransform3D.Concat(perspectiveTransform);
        result.mapTransform3D.Translate(0, 0, -1);
        inversePerspective = perspectiveTransform;
        inversePerspective.Invert();
        }
    const double w = a.width;
    const double h = a.height;
    const Point2<double> pixels[4] = { { 0, 0 }, { w, 0 }, { w, h }, { 0, h } };
    // The new corners and centre come from mapping the window's pixel corners back into map
    // coordinates, undoing the perspective first when it is on.
    for (unsigned i = 0; i < 4; i++)
        {
        Point3<double> p(pixels[i].x, pixels[i].y, 0);
        if (a.perspective)
            inversePerspective.Transform(p);
        result.mapTransform.Inverse(Point2<double>(p.x, p.y), result.viewCorners[i], false);
        }
    result.mapTransform.Inverse(Point2<double>(w / 2, h / 2), result.center, false);
    result.viewState.viewCenter = aFramework.ConvertPointInternal(result.center, CoordType::KMap, CoordType::KDegrees);
    // Location and heading are blended only when both ends know them; otherwise the target's value
    // is shown at once.
    if ((flags & KLocationKnown) && (aTarget.flags & KLocationKnown))
        result.location = location + (aTarget.location - location) * aT;
    else
        result.location = aTarget.location;
    if ((flags & KHeadingKnown) && (aTarget.flags & KHeadingKnown))
        result.heading = heading + VtFrameWithinHalfTurn(aTarget.heading - heading) * aT;
    else
        result.heading = aTarget.heading;
    // Flags come from the target, so a location or heading that has just become known shows
    // immediately.
    result.flags = aTarget.flags;
    return result;
    }

// TThreadSafeMapState

void TThreadSafeMapState::Set(Framework& aFramework)
    {
    Set(aFramework, CVectorTileServer::SteadyNow());
    }

void TThreadSafeMapState::Set(Framework& aFramework, int64_t aNow)
    {
    // The framework is read before the lock is taken: see the class's note on the lock order.
    TMapState state;
    try
        {
        state.Set(aFramework);
        }
    catch (...)
        {
        // A view that cannot be converted is not shown; the last good one stays.
        return;
        }
    // This is read before the lock too, keeping framework calls outside it.
    const bool animate = aFramework.AnimateTransitions();

    std::lock_guard lock(m_mutex);
    // The count lets Get detect a change that arrived while it was interpolating without the lock.
    m_change_count++;
    // An unchanged view starts no new animation. Only the stored target is refreshed, for example
    // with its transforms.
    if (state.viewState == m_to.viewState && state.location == m_to.location && state.heading == m_to.heading &&
        state.flags == m_to.flags)
        {
        m_to = state;
        return;
        }
    // A new animation starts from what was last shown, so a change during an animation carries on
    // from the blended view.
    m_from = m_shown;
    m_to = state;
    const double fromScale = m_from.viewState.scaleDenominator;
    const double ratio = fromScale / m_to.viewState.scaleDenominator;
    const RectFP fromBox = VtFrameCornerBounds(m_from.viewCorners);
    const RectFP toBox = VtFrameCornerBounds(m_to.viewCorners);
    const bool overlap = std::min(fromBox.max.x, toBox.max.x) > std::max(fromBox.min.x, toBox.min.x) &&
                         std::min(fromBox.max.y, toBox.max.y) > std::max(fromBox.min.y, toBox.min.y);
    // A change arriving sooner than KJumpNanoseconds after the previous one is shown at once,
    // which avoids restarting the animation on every step of a rapid series of changes.
    if (fromScale != 0 && animate && ratio <= KVtFrameMaxAnimatedScaleRatio && ratio >= 1 / KVtFrameMaxAnimatedScaleRatio && overlap)
        m_progress = aNow - m_last_change < KJumpNanoseconds ? 1 : 0;
    else
        m_progress = 1;
    m_last_change = aNow;
    }

void TThreadSafeMapState::Get(const Framework& aFramework, TMapState& aState)
    {
    Get(aFramework, aState, CVectorTileServer::SteadyNow());
    }

void TThreadSafeMapState::Get(const Framework& aFramework, TMapState& aState, int64_t aNow)
    {
    TMapState from;
    TMapState to;
    double progress = 1;
    uint64_t changeCount = 0;
        {
        std::lock_guard lock(m_mutex);
        // Progress is the time since the last change over KAnimationNanoseconds. Once it reaches
        // 1, the target becomes the shown state.
        if (m_progress < 1)
            m_progress = double(aNow - m_last_change) / double(KAnimationNanoseconds);
        if (m_progress >= 1)
            {
            m_shown = m_to;
            aState = m_to;
            return;
            }
        from = m_from;
        to = m_to;
        progress = m_progress;
        changeCount = m_change_count;
        }
    // Interpolation converts through the framework, so it runs without the lock.
    TMapState shown;
    try
        {
        shown = from.Interpolate(aFramework, to, progress);
        }
    catch (...)
        {
        // A step that cannot be converted skips the animation: the target is shown at once.
        shown = to;
        }
        {
        std::lock_guard lock(m_mutex);
        // If a Set came in meanwhile, m_shown is left alone, because the new animation already
        // started from its earlier value.
        if (changeCount == m_change_count)
            m_shown = shown;
        }
    aState = std::move(shown);
    }

double TThreadSafeMapState::Progress() const
    {
    std::lock_guard lock(m_mutex);
    return m_progress;
    }

// The frame

int CVectorTileServer::FrameZoom(double aScale) const
    {
    // The frame zoom is the rounded zoom for the scale, held within 0 ... KMaxFrameZoom.
    const double zoom = std::round(ZoomLevelFromScaleDenominator(aScale));
    return int(std::clamp(zoom, 0.0, double(KMaxFrameZoom)));
    }

Rect CVectorTileServer::FrameTileRange(const RectFP& aRect, int aZoom, const Point2<double>& aCentre)
    {
    const VectorTileXYZ low(aRect.min, aZoom);
    const VectorTileXYZ high(aRect.max, aZoom);
    const VectorTileXYZ centre(aCentre, aZoom);
    // There are 2^zoom tiles per axis; zoom 3 gives 8.
    const int32_t tiles = int32_t(1) << aZoom;
    Rect range(low.x, low.y, high.x, high.y);
    VtFrameHoldTileRun(range.min.x, range.max.x, centre.x, tiles, KMaxFrameTileSpan);
    VtFrameHoldTileRun(range.min.y, range.max.y, centre.y, tiles, KMaxFrameTileSpan);
    return range;
    }

void CVectorTileServer::MarkStaleTiles(uint32_t aGeneration, const CMapDataBaseArray& aDataBases)
    {
    for (std::shared_ptr<CVectorTile>& tile: m_tile_cache)
        {
        // Tiles already built for the current data generation are skipped. The others are compared
        // with the enabled databases that overlap them and match their writable kind.
        CTileDrawData& data = *tile->drawData;
        if (data.mapDataGeneration == aGeneration)
            continue;
        std::vector<uint64_t> states;
        const bool writableKind = tile->request.kind == VectorTileSpec::KWritableKind;
        for (const std::shared_ptr<CMapDataBase>& db: aDataBases)
            if (db && db->Enabled() && db->Extent().Intersects(data.tileRect) &&
                (db->GetWritableDataBaseInterface() != nullptr) == writableKind)
                states.push_back(db->CombinedHandleAndState());
        // Sorting makes the comparison independent of database order.
        std::sort(states.begin(), states.end());
        // A zero generation stops the tile matching a request of a nonzero style generation
        // exactly. It stays in the cache as a substitute while GetTile queues it again.
        if (states != data.databaseStates)
            tile->request.generation = 0;
        }
    }

void CVectorTileServer::Draw()
    {
    // One timestamp serves the whole frame.
    const int64_t now = Now();
    if (now - m_last_auto_load_time > KVtFrameAutoMapLoadingNanoseconds)
        {
        m_last_auto_load_time = now;
        m_framework.RunAutoMapLoader();
        }
    m_thread_safe_map_state.Get(m_framework, m_map_state, now);

    const uint32_t generation = m_map_data_generation.load();
    const std::shared_ptr<CMapDataBaseArray> dataBases = m_framework.MapDataBaseArray();
    if (!m_tile_cache.empty() && dataBases)
        MarkStaleTiles(generation, *dataBases);

    RectFP view = VtFrameCornerBounds(m_map_state.viewCorners);
    // The view is widened by one unit per side, so a tile whose edge lies on the view boundary is
    // still included.
    view = RectFP(view.min.x - 1, view.min.y - 1, view.max.x + 1, view.max.y + 1);
    const int z = FrameZoom(m_map_state.viewState.scaleDenominator);
    const Rect range = FrameTileRange(view, z, m_map_state.center);
    RectFP extent;
    m_framework.GetMapExtent(extent, CoordType::KMap);
    const ContourViewFP corners = m_map_state.Corners();

    // The tiles in view, the writable maps' first, and those missing.
    std::vector<std::shared_ptr<CVectorTile>> frameTiles;
    // The reserve covers both kinds of tile over the whole range.
    frameTiles.reserve(2 * size_t(range.max.x - range.min.x + 1) * size_t(range.max.y - range.min.y + 1));
    std::vector<VectorTileSpec> missing;
    unsigned requests = 0;
    const uint32_t styleGeneration = m_style_generation.load();
    for (int32_t kind: { VectorTileSpec::KWritableKind, 0 })
        for (int32_t x = range.min.x; x <= range.max.x; x++)
            for (int32_t y = range.min.y; y <= range.max.y; y++)
                {
                // Tiles inside the bounding range but outside the view's quadrilateral, which is
                // rotated or in perspective, are skipped.
                if (!corners.Intersects(VectorTileXYZ(x, y, z).Bounds()))
                    continue;
                // Every tile meeting the view is counted, present or not, and the count sets the
                // cache limit at the end.
                requests++;
                const VectorTileSpec request { x, y, z, kind, styleGeneration };
                // GetTile may return an older rendering of the same tile. That is drawn rather
                // than treated as missing, while the new rendering is queued.
                if (std::shared_ptr<CVectorTile> tile = GetTile(request, true))
                    frameTiles.push_back(std::move(tile));
                else if (kind != VectorTileSpec::KWritableKind)
                    missing.push_back(request);
                }

    // Ancestors, or else children, stand in for the missing tiles.
    std::vector<RectFP> missingRects;
    std::vector<TFallbackMask> masks;
    const auto listed = [&frameTiles](const std::shared_ptr<CVectorTile>& aTile)
        {
        return std::find(frameTiles.begin(), frameTiles.end(), aTile) != frameTiles.end();
        };
    for (const VectorTileSpec& request: missing)
        {
        const RectFP bounds = VectorTileXYZ(request.x, request.y, request.zoom).Bounds();
        // Only the part of a missing tile that lies inside the map extent is passed to the helper,
        // and an empty part is dropped.
        const RectFP inside(std::max(bounds.min.x, extent.min.x), std::max(bounds.min.y, extent.min.y), std::min(bounds.max.x, extent.max.x),
                            std::min(bounds.max.y, extent.max.y));
        if (inside.max.x > inside.min.x && inside.max.y > inside.min.y)
            missingRects.push_back(inside);
        VectorTileSpec ancestor = request;
        bool found = false;
        // Each level halves the numbers. Example: tile (5, 3) at zoom 10 becomes (2, 1) at zoom 9,
        // then (1, 0) at zoom 8.
        for (int level = 0; level < KVtFrameAncestorLevels && ancestor.zoom > 0 && !found; level++)
            {
            ancestor.zoom--;
            ancestor.x /= 2;
            ancestor.y /= 2;
            auto place = std::find_if(frameTiles.begin(), frameTiles.end(),
                                      [&ancestor](const std::shared_ptr<CVectorTile>& aTile) { return aTile->request == ancestor; });
            std::shared_ptr<CVectorTile> tile = place != frameTiles.end() ? *place : GetTile(ancestor, false);
            if (!tile)
                continue;
            // Ancestors go to the front of the draw list, ahead of the tiles in view.
            if (!listed(tile))
                frameTiles.insert(frameTiles.begin(), tile);
            // The mask pairs the missing tile's bounds with the zoom of the ancestor that covers
            // it.
            masks.push_back(TFallbackMask { bounds, ancestor.zoom });
            found = true;
            }
        if (found)
            continue;
        // Children are tried only when no ancestor was found. Each of the four children at the
        // next zoom that meets the view can stand in.
        for (int32_t dx = 0; dx < 2; dx++)
            for (int32_t dy = 0; dy < 2; dy++)
                {
                const VectorTileSpec child { request.x * 2 + dx, request.y * 2 + dy, request.zoom + 1, request.kind, request.generation };
                const RectFP childBounds = VectorTileXYZ(child.x, child.y, child.zoom).Bounds();
                if (!corners.Intersects(childBounds))
                    continue;
                if (std::shared_ptr<CVectorTile> tile = GetTile(child, false))
                    {
                    if (!listed(tile))
                        frameTiles.push_back(std::move(tile));
                    masks.push_back(TFallbackMask { childBounds, child.zoom });
                    }
                }
        }

    m_helper->OnStartDrawing(m_map_state, missingRects, Color(m_outline_color.load()), Color(m_building_color.load()), m_map_border_color);

    // The location icon changes only when the frame zoom changes and a style exists for that zoom.
    // Otherwise the same zoom is tried again next frame.
    if (z != m_location_icon_zoom.load())
        if (const std::shared_ptr<CMapStyle> style = StyleInSlot(z))
            {
            m_helper->OnLocationIconChange(style->locationIcon, RectFP(style->locationIconBounds));
            m_location_icon_zoom = z;
            }

    std::vector<CTileDrawData*> drawList;
    drawList.reserve(frameTiles.size());
    const double width = m_map_state.viewState.width;
    const double height = m_map_state.viewState.height;
    for (const std::shared_ptr<CVectorTile>& tile: frameTiles)
        {
        CTileDrawData& data = *tile->drawData;
        const RectFP bounds = VectorTileXYZ(tile->request.x, tile->request.y, tile->request.zoom).Bounds();
        // Tile-local coordinates span -16384 ... 16384. The chain shifts them by 16384 and scales
        // by the tile's map width over 32768 to place them in map coordinates at the tile's
        // corner. It then applies the view's 3D transform, flips y, and maps pixels to -1 ... 1.
        // For example, with width 800, pixel x 800 ends at 1.
        const double s = (bounds.max.x - bounds.min.x) / 32768;
        data.zoom = tile->request.zoom;
        Transform3D transform;
        transform.Translate(16384, 16384, 0);
        transform.Scale(s, s, s);
        transform.Translate(bounds.min.x, bounds.min.y, 0);
        transform.Concat(m_map_state.mapTransform3D);
        transform.ReflectY(0);
        transform.Scale(2 / width, 2 / height, 1);
        transform.Translate(-1, 1, 0);
        data.transform = transform;
        // Example: an ancestor two zooms above the frame gets 0.25, and a child one zoom below
        // gets 2.
        data.scaleFactor = float(1 / std::exp2(z - tile->request.zoom));
        // Enabled layers are recomputed every frame from the current draw parameters.
        if (data.style)
            data.enabledLayers = m_draw_param.CreateEnabledLayerArray(*data.style);
        drawList.push_back(&data);
        }

    std::vector<CLabelDrawData const*> labelList;
    if (m_helper->labels)
        {
        const TLabelSetSpec request { m_map_state.viewState, m_label_counter.load() };
        std::shared_ptr<CLabelSet> set = GetLabelSet(request);
        const double frameScale = m_map_state.viewState.scaleDenominator;
        if (set)
            {
            const double setScale = set->request.viewState.scaleDenominator;
            const double ratio = frameScale / setScale;
            // A label set made at more than 4 times or less than a quarter of the frame's scale is
            // not shown at all.
            if (frameScale <= 0 || setScale <= 0 || ratio < 0.25 || ratio > 4)
                set.reset();
            }
        if (set)
            {
            const int64_t elapsed = Now() - m_label_set_time;
            // After 200 ms the newest set is fully shown and the previous one is released.
            if (elapsed >= KVtFrameLabelFadeNanoseconds)
                {
                set->drawData->fade = { 1, 0 };
                labelList.push_back(set->drawData.get());
                m_previous_label_set.reset();
                }
            else
                {
                // Elapsed time is truncated to whole milliseconds before dividing. Example: 150.7
                // ms gives 150, so t is 0.75.
                const float t = float(double(elapsed / KVtFrameNanosecondsPerMillisecond) / KVtFrameLabelFadeMilliseconds);
                set->drawData->fade = { t, 0 };
                bool both = false;
                if (m_previous_label_set && m_previous_label_set != set)
                    {
                    const double previousScale = m_previous_label_set->request.viewState.scaleDenominator;
                    const double ratio = set->request.viewState.scaleDenominator / previousScale;
                    // The old set fades out alongside the new one only when their scales are
                    // within a factor of 2.
                    both = previousScale > 0 && ratio >= 0.5 && ratio <= 2;
                    }
                if (both)
                    {
                    m_previous_label_set->drawData->fade = { 1 - t, t };
                    labelList.push_back(m_previous_label_set->drawData.get());
                    }
                // The new set is listed after the old one.
                labelList.push_back(set->drawData.get());
                }
            }
        }

    m_helper->DrawFrame(drawList, labelList, masks, m_framework.Draw3DBuildings());
    // This limit applies to GetTile calls in the following frame.
    m_tile_cache_limit = std::max(KVtFrameMinTileCacheLimit, KVtFrameTileCacheEntriesPerRequest * requests);
    }

void CVectorTileServer::AdoptFinishedTiles()
    {
    // Results whose draw data fails Init are dropped. The others go to the front of the cache, as
    // most recently used.
    while (std::shared_ptr<CVectorTile> tile = m_tile_task_manager.RemoveOutputWithoutWaiting())
        if (tile->drawData && tile->drawData->Init())
            m_tile_cache.insert(m_tile_cache.begin(), std::move(tile));
    }

std::shared_ptr<CVectorTile> CVectorTileServer::GetTile(const VectorTileSpec& aRequest, bool aQueue)
    {
    AdoptFinishedTiles();
    std::shared_ptr<CVectorTile> exact;
    std::shared_ptr<CVectorTile> substitute;
    for (size_t i = 0; i < m_tile_cache.size(); i++)
        {
        // The exact match moves to the front, so the resize below drops the least recently used
        // tiles from the back.
        if (m_tile_cache[i]->request == aRequest)
            {
            exact = m_tile_cache[i];
            m_tile_cache.erase(m_tile_cache.begin() + std::ptrdiff_t(i));
            m_tile_cache.insert(m_tile_cache.begin(), exact);
            break;
            }
        // The first cached rendering of the same tile, of any generation, is kept as the
        // substitute.
        if (!substitute && VtFrameSameTile(m_tile_cache[i]->request, aRequest))
            substitute = m_tile_cache[i];
        }
    if (m_tile_cache.size() > m_tile_cache_limit)
        m_tile_cache.resize(m_tile_cache_limit);
    // Once the exact generation is present, renderings of the same tile with a lower generation
    // are discarded.
    if (exact)
        std::erase_if(m_tile_cache, [&aRequest](const std::shared_ptr<CVectorTile>& aTile)
            {
            return VtFrameSameTile(aTile->request, aRequest) && aTile->request.generation < aRequest.generation;
            });
    else if (aQueue)
        m_tile_task_manager.AddTask(aRequest);
    return exact ? exact : substitute;
    }

std::shared_ptr<CLabelSet> CVectorTileServer::GetLabelSet(const TLabelSetSpec& aRequest)
    {
    // A finished set is adopted only when the current one does not match the request, and at most
    // one result is taken per call.
    if (!m_label_set || !(m_label_set->request == aRequest))
        {
        std::shared_ptr<CLabelSet> set = m_label_task_manager.RemoveOutputWithoutWaiting();
        if (set && set->drawData && set->drawData->Init())
            {
            // The replaced set is kept so that Draw can fade it out.
            m_previous_label_set = std::move(m_label_set);
            m_label_set = set;
            m_label_set_time = Now();
            return set;
            }
        }
    if (!m_label_set || !(m_label_set->request == aRequest))
        m_label_task_manager.AddTask(aRequest);
    // Until a first set arrives, or if the current one was dropped, the previous set is returned.
    return m_label_set ? m_label_set : m_previous_label_set;
    }

} // namespace HalvorineCore
