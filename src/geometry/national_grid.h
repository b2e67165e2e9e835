// Grid references of the British national grid, and the process-wide grid projection.
#pragma once

#include <memory>
#include <mutex>

#include "core/string.h"
#include "geometry/point.h"

namespace HalvorineCore {

class Projection;

/**
The one projection of the British national grid (KBritishNationalGridProj4Text from WGS 84
degrees; projected units are grid metres, map coordinates grid metres × 32). It is built on the
first call of Get, under the holder's mutex, and lives until the library is unloaded.
*/
class CThreadSafeOrdnanceSurveyProjection
    {
    public:
    /** Safe on any thread; throws what building the projection throws, and tries again next time. */
    static Projection* Get();

    CThreadSafeOrdnanceSurveyProjection(const CThreadSafeOrdnanceSurveyProjection&) = delete;
    CThreadSafeOrdnanceSurveyProjection& operator=(const CThreadSafeOrdnanceSurveyProjection&) = delete;

    private:
    constexpr CThreadSafeOrdnanceSurveyProjection() noexcept = default;
    ~CThreadSafeOrdnanceSurveyProjection();

    static CThreadSafeOrdnanceSurveyProjection s_instance;

    std::mutex m_mutex;
    std::unique_ptr<Projection> m_projection;
    };

/*
A grid reference is two letters naming a 100 km square, optionally followed by equal numbers of
easting and northing digits: "TQ", "TQ 335 805". The first letter names the 500 km square (S, T
in the south, N, O in the middle, H, J in the north, west to east); the second the 100 km square
within it, from "ABCDEFGHJKLMNOPQRSTUVWXYZ" in five rows of five, west to east, the northernmost
row first.
*/

/**
The reference of a point in grid metres, with digits (clamped to 0 to 5) truncated, not rounded,
for each coordinate. Empty outside 0 <= x < 700000, 0 <= y < 1300000 and in the squares SA, SB,
SF, SG, SL, NQ, NV and TW.
*/
String UKGridReferenceFromMapPoint(const Point2<double>& p, int digits);
/** The reference of a point in WGS 84 degrees; empty outside longitude -10 to 4 and latitude 49 to 62. */
String UKGridReferenceFromDegrees(const Point2<double>& p, int digits);
/**
The square a reference names, in grid metres; (-1, -1, -1, -1) for an invalid reference. Spaces
are ignored and letters may be in either case; digits beyond five per coordinate go on
narrowing the square.
*/
RectFP MapRectFromUKGridReference(const String& ref);
/** The centre of the square in grid metres; (-1, -1) for an invalid reference. */
Point2<double> MapPointFromUKGridReference(const String& ref);
/** The centre of the square in WGS 84 degrees; (0, 0) for an invalid reference. */
Point2<double> PointInDegreesFromUKGridReference(const String& ref);

} // namespace HalvorineCore
