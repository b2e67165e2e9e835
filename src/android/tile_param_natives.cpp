// The natives of the Java class TileParam: the tile sets of a tiled map, held natively, that
// Framework.loadMapsAutomatically copies.

#include <memory>

#include "android/binding.h"
#include "android/guarded_value.h"
#include "mapdata/dataset/tile_param.h"

using namespace HalvorineCore;
using namespace HalvorineAndroidAPI;

namespace {

TileParam* TileParamOf(JNIEnv* aEnv, jobject aThis)
    {
    return PeerOf<TileParam>(aEnv, aThis, TheJavaIds.tileParam.tileParamRef);
    }

} // namespace

extern "C" {

/** A new empty list of tile sets; 0 in tileParamRef when it cannot be made. */
JNIEXPORT void JNICALL Java_com_halvorine_TileParam_construct(JNIEnv* aEnv, jobject aThis)
    {
    const jlong address = GuardedValue(jlong(0), [] { return ToPeer(new TileParam()); });
    aEnv->SetLongField(aThis, TheJavaIds.tileParam.tileParamRef, address);
    }

JNIEXPORT void JNICALL Java_com_halvorine_TileParam_destroy(JNIEnv* aEnv, jobject aThis)
    {
    delete TileParamOf(aEnv, aThis);
    }

/**
Appends a tile set: the file-name format, the rectangle of the tiles present (each value rounded
half away from zero), the tiles' zoom and the display zooms it is used at. Nothing for a null
rectangle.
*/
JNIEXPORT void JNICALL Java_com_halvorine_TileParam_addTileSet(JNIEnv* aEnv, jobject aThis, jstring aFormat, jobject aRect,
                                                                jint aTileZoom, jint aMinDisplayZoom, jint aMaxDisplayZoom)
    {
    TileParam* param = TileParamOf(aEnv, aThis);
    if (!param || !aRect)
        return;
    double values[4] = { };
    ReadRect(aEnv, aRect, values);
    TileSet set;
    set.fileNameTemplate = Utf8Of(aEnv, aFormat);
    set.tileRect = Rect(RoundToInt(values[0]), RoundToInt(values[1]), RoundToInt(values[2]), RoundToInt(values[3]));
    set.tileZoom = aTileZoom;
    set.minDisplayZoom = aMinDisplayZoom;
    set.maxDisplayZoom = aMaxDisplayZoom;
    GuardedValue(0, [&]
        {
        param->push_back(std::move(set));
        return 0;
        });
    }

} // extern "C"
