// The natives of the Java Framework that change the traffic information routes are made with.
#include "android/binding.h"
#include "framework/framework.h"
#include "geometry/geometry.h"

using namespace HalvorineCore;
using namespace HalvorineAndroidAPI;

extern "C" {

/**
The speed limit (km/h, 0 closing the roads) inside the closed polygon: a new traffic event for an
id of 0, else the replacement of the event of that id. The event's id goes into lastObjectId, as
for every map object a native makes: deleteTrafficEvent needs it, and for a new event only the
engine knows it. 15 for a null geometry or one without its native object.
*/
JNIEXPORT jint JNICALL Java_com_halvorine_Framework_addPolygonSpeedLimit(JNIEnv* aEnv, jobject aThis, jlong aId, jobject aPolygon,
                                                                         jdouble aSpeed, jint aVehicleTypes)
    {
    Framework* framework = FrameworkOf(aEnv, aThis);
    const Geometry* polygon = GeometryOf(aEnv, aPolygon);
    if (!framework || !polygon)
        return KErrorInvalidParameter;
    uint64_t id = uint64_t(aId);
    const Result result = Guarded([&] { return framework->AddPolygonSpeedLimit(id, *polygon, aSpeed, uint32_t(aVehicleTypes)); });
    if (result == KErrorNone)
        SetLastObjectId(aEnv, aThis, id);
    return result;
    }

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_deleteTrafficEvent(JNIEnv* aEnv, jobject aThis, jlong aId)
    {
    return OnFramework(aEnv, aThis, jint(KErrorInvalidParameter), [&](Framework& aFramework)
        { return Guarded([&] { return aFramework.DeleteTrafficEvent(uint64_t(aId)); }); });
    }

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_clearTrafficInfo(JNIEnv* aEnv, jobject aThis)
    {
    return OnFramework(aEnv, aThis, jint(KErrorInvalidParameter), [&](Framework& aFramework)
        { return Guarded([&] { return aFramework.ClearTrafficInfo(); }); });
    }

JNIEXPORT void JNICALL Java_com_halvorine_Framework_enableTrafficInfo(JNIEnv* aEnv, jobject aThis, jboolean aEnable)
    {
    OnFramework(aEnv, aThis, [&](Framework& aFramework) { Guarded([&] { return aFramework.EnableTrafficInfo(ToBool(aEnable)); }); });
    }

} // extern "C"
