// The GPS track: the positions that navigation passes through, recorded in segments, shown as an
// object of the in-memory map in the layer "track", measured, and written as GPX.

#include "framework/framework.h"

#include <string>
#include <vector>

#include "core/file.h"
#include "core/outcome.h"
#include "core/stream.h"
#include "framework/track_gpx.h"
#include "geometry/spherical.h"
#include "mapdata/dataset/map_data_set.h"

namespace HalvorineCore {

namespace {

const String TheTrackLayer("track");

/** A line that is no route, at level 6, of the unknown non-route type. */
constexpr uint32_t KTrackFeatureInfo = 0x818;

/**
The segments the track object is made of: the track's segments without the empty ones, and,
when more than one is left, each segment of a single point given that point twice, so that every
contour is a line; a lone point is shown as a point.
*/
TrackGeometry DrawableTrack(const TrackGeometry& aTrack)
    {
    TrackGeometry drawable = aTrack;
    drawable.contours.clear();
    for (const std::vector<TrackPoint>& segment: aTrack.contours)
        if (!segment.empty())
            drawable.contours.push_back(segment);
    if (drawable.contours.size() > 1)
        for (std::vector<TrackPoint>& segment: drawable.contours)
            if (segment.size() == 1)
                segment.push_back(segment.front());
    return drawable;
    }

/** The geodesic length of a segment in degrees, as an open line. */
double TrackSegmentLength(const std::vector<TrackPoint>& aSegment)
    {
    size_t next = 0;
    Point2<double> point;
    const PointSource source = [&]() -> const Point2<double>*
        {
        if (next == aSegment.size())
            return nullptr;
        point = Point2<double>(aSegment[next].x, aSegment[next].y);
        next++;
        return &point;
        };
    double length = 0;
    GetSphericalAreaAndLength(source, true, nullptr, &length);
    return length;
    }

} // namespace

TrackGeometry Framework::NewTrack()
    {
    TrackGeometry track;
    track.coordType = CoordType::KDegrees;
    track.closed = false;
    return track;
    }

void Framework::StartTracking()
    {
    m_tracking = true;
    m_track.BeginContour();
    }

void Framework::EndTracking()
    {
    m_tracking = false;
    }

void Framework::RecordTrackPoint()
    {
    std::lock_guard navigatorLock(m_navigator_mutex);
    m_track.AppendPoint(m_navigator->GetPosInDegrees());
    if (m_track_displayed)
        InsertTrackObject();
    }

void Framework::InsertTrackObject()
    {
    if (m_track.contours.empty() || m_track.contours.front().empty())
        return;
    const Outline outline = OutlineInMapCoords(*this, DrawableTrack(m_track));
    m_map_data_set->InsertMapObject(0, TheTrackLayer, outline, String(), FeatureInfo::FromWord(KTrackFeatureInfo), m_track_object_id, true);
    }

Result Framework::DisplayTrack(bool aDisplay)
    {
    if (aDisplay == m_track_displayed)
        return KErrorNone;
    m_track_displayed = aDisplay;
    return Outcome([&]
        {
        if (aDisplay)
            {
            InsertTrackObject();
            return;
            }
        uint64_t deleted = 0;
        m_map_data_set->DeleteMapObjectRange(0, m_track_object_id, m_track_object_id, deleted, String());
        m_track_object_id = 0;
        });
    }

void Framework::DeleteTrack()
    {
    m_track.contours.resize(1);
    m_track.contours.front().clear();
    // Without an in-memory map there is no object to remove.
    uint64_t deleted = 0;
    (void)Outcome([&] { m_map_data_set->DeleteMapObjectRange(0, m_track_object_id, m_track_object_id, deleted, String()); });
    }

double Framework::TrackLengthInMeters() const
    {
    TrackGeometry track = m_track;
    if (track.coordType != CoordType::KDegrees && ConvertCoords(track, CoordType::KDegrees))
        return 0;
    double total = 0;
    for (const std::vector<TrackPoint>& segment: track.contours)
        total += TrackSegmentLength(segment);
    return total;
    }

Result Framework::WriteTrackAsXml(const String& aFileName) const
    {
    return Outcome([&]
        {
        FileOutputStream file(aFileName.CreateUtf8String());
        WriteTrackAsXmlHelper(m_track, file);
        file.Close();
        });
    }

Result Framework::WriteTrackAsXmlString(std::string& aText) const
    {
    aText.clear();
    return Outcome([&]
        {
        MemoryOutputStream stream;
        WriteTrackAsXmlHelper(m_track, stream);
        aText.assign(stream.Data().begin(), stream.Data().end());
        });
    }

} // namespace HalvorineCore
