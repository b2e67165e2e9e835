// The natives of the Java Framework for the recorded track: the positions navigation passes
// through while recording is on, shown on the map, measured, handed to Java and written as GPX.

#include <memory>
#include <string>
#include <vector>

#include "android/binding.h"
#include "android/guarded_value.h"
#include "framework/framework.h"
#include "geometry/geometry.h"

using namespace HalvorineCore;
using namespace HalvorineAndroidAPI;

namespace HalvorineAndroidAPI {

namespace TrackNatives {

/**
The track as a geometry for Java: one contour per recorded segment that holds points, each
point on-curve, in the track's coordinate type, open. Times are dropped. A track without points
gives one empty contour; a track whose last segment is empty ends with an empty contour.
*/
std::unique_ptr<Geometry> TrackAsGeometry(const TrackGeometry& aTrack)
    {
    auto geometry = std::make_unique<Geometry>();
    geometry->coordType = aTrack.coordType;
    geometry->closed = false;
    for (const std::vector<TrackPoint>& segment: aTrack.contours)
        {
        if (!geometry->contours.back().empty())
            geometry->contours.emplace_back();
        std::vector<OutlinePointFP>& contour = geometry->contours.back();
        contour.reserve(segment.size());
        for (const TrackPoint& point: segment)
            contour.emplace_back(point.x, point.y, PointType::KOnCurve);
        }
    return geometry;
    }

} // namespace TrackNatives

} // namespace HalvorineAndroidAPI

extern "C" {

JNIEXPORT void JNICALL Java_com_halvorine_Framework_startTracking(JNIEnv* aEnv, jobject aThis)
    {
    OnFramework(aEnv, aThis, [&](Framework& aFramework) { Guarded([&] { aFramework.StartTracking(); return KErrorNone; }); });
    }

JNIEXPORT void JNICALL Java_com_halvorine_Framework_endTracking(JNIEnv* aEnv, jobject aThis)
    {
    OnFramework(aEnv, aThis, [&](Framework& aFramework) { aFramework.EndTracking(); });
    }

JNIEXPORT void JNICALL Java_com_halvorine_Framework_deleteTrack(JNIEnv* aEnv, jobject aThis)
    {
    OnFramework(aEnv, aThis, [&](Framework& aFramework) { Guarded([&] { aFramework.DeleteTrack(); return KErrorNone; }); });
    }

JNIEXPORT jboolean JNICALL Java_com_halvorine_Framework_tracking(JNIEnv* aEnv, jobject aThis)
    {
    return OnFramework(aEnv, aThis, jboolean(JNI_FALSE), [&](Framework& aFramework) { return aFramework.Tracking(); });
    }

/**
True when showing or hiding the track failed: any code but 0, the whole code and not only its
low byte, so that a code such as 256 is not taken for success. True without a core Framework.
*/
JNIEXPORT jboolean JNICALL Java_com_halvorine_Framework_displayTrack(JNIEnv* aEnv, jobject aThis, jboolean aDisplay)
    {
    return OnFramework(aEnv, aThis, jboolean(JNI_TRUE), [&](Framework& aFramework)
        {
        const Result result = Guarded([&] { return aFramework.DisplayTrack(ToBool(aDisplay)); });
        return result != KErrorNone;
        });
    }

/** The address of a new geometry holding the track, for a Java Geometry; 0 without a core Framework or memory. */
JNIEXPORT jlong JNICALL Java_com_halvorine_Framework_trackHelper(JNIEnv* aEnv, jobject aThis)
    {
    return OnFramework(aEnv, aThis, jlong(0), [&](Framework& aFramework)
        { return GuardedValue(jlong(0), [&] { return ToPeer(TrackNatives::TrackAsGeometry(aFramework.Track()).release()); }); });
    }

JNIEXPORT jdouble JNICALL Java_com_halvorine_Framework_trackLengthInMeters(JNIEnv* aEnv, jobject aThis)
    {
    return OnFramework(aEnv, aThis, jdouble(0), [&](Framework& aFramework)
        { return GuardedValue(0.0, [&] { return aFramework.TrackLengthInMeters(); }); });
    }

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_writeTrackAsXml(JNIEnv* aEnv, jobject aThis, jstring aFileName)
    {
    return OnFramework(aEnv, aThis, jint(KErrorInvalidParameter), [&](Framework& aFramework)
        { return jint(Guarded([&] { return aFramework.WriteTrackAsXml(StringOf(aEnv, aFileName)); })); });
    }

/** The track as GPX text, or what was written of it when writing failed (the code is not reported). */
JNIEXPORT jstring JNICALL Java_com_halvorine_Framework_writeTrackAsXmlString(JNIEnv* aEnv, jobject aThis)
    {
    std::string text;
    OnFramework(aEnv, aThis, [&](Framework& aFramework) { Guarded([&] { return aFramework.WriteTrackAsXmlString(text); }); });
    return NewJavaStringFromUtf8(aEnv, text);
    }

} // extern "C"
