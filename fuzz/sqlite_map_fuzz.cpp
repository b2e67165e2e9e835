// Opens arbitrary bytes as an SQLite map file, searches every layer, reads objects by id, then
// inserts and deletes objects, and searches again through a copy made before the writes, which
// reads the layers and extent again. Every failure must be a result; what is read must be well
// formed.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/result.h"
#include "geometry/clip_region.h"
#include "mapdata/map_object.h"
#include "mapdata/writable/sqlite_database.h"

using namespace HalvorineCore;

namespace {

void Check(bool condition)
    {
    if (!condition)
        __builtin_trap();
    }

const std::string& FileName()
    {
    static const std::string name = "/dev/shm/halvorine_sqlite_map_fuzz_" + std::to_string(getpid()) + ".hvsql";
    return name;
    }

void CheckObject(CSqliteDataBase& db, const MapObject& object)
    {
    Check(object.Type() >= MapObjectType::KPoint && object.Type() < MapObjectType::KArray);
    bool known = false;
    for (unsigned i = 0; i < db.Layers(); i++)
        known = known || *db.Layer(i) == *object.LayerName();
    Check(known);
    }

void Search(CSqliteDataBase& db, uint8_t options)
    {
    // Each layer over the extent, then over a corner of it, with a condition or without.
    const Rect extent = db.Extent();
    const Rect corner(extent.min.x, extent.min.y, int32_t(extent.min.x + extent.Width() / 2), int32_t(extent.min.y + extent.Height() / 2));
    const String condition("@type = 1 or @id < 3");
    for (unsigned i = 0; i < db.Layers() && i < 16; i++)
        {
        std::vector<std::unique_ptr<MapObject>> objects;
        db.FindInLayer(*db.Layer(i), ClipRegion(options & 1 ? corner : Rect()), objects, options & 2 ? &condition : nullptr);
        for (const auto& object: objects)
            CheckObject(db, *object);
        }
    }

void Exercise(CSqliteDataBase& db, uint8_t options)
    {
    Search(db, options);
    std::unique_ptr<CMapDataBase> copy;
    try
        {
        copy = db.ThreadSafeCopy(false);
        }
    catch (const Result&)
        {
        }
    for (uint64_t id: { uint64_t(1), uint64_t(2), uint64_t(options), UINT64_MAX })
        {
        try
            {
            CheckObject(db, *db.LoadObjectById(id));
            }
        catch (const Result&)
            {
            }
        }

    // Writes, each whole or not at all.
    const unsigned layers = db.Layers();
    CBasicMapObject point(Point(options, -options), RefCountedString("fuzz"), nullptr, 0, 0);
    point.SetLabel(String("it's"));
    uint64_t id = options & 4 ? 2 : 0;
    bool inserted = false;
    try
        {
        db.InsertMapObject(MapObjectType::KPoint, *point.LayerName(), point, point.StringAttributes(), FeatureInfo(), id, options & 8);
        inserted = true;
        }
    catch (const Result&)
        {
        Check(db.Layers() == layers);
        }
    // The file may hold rows the object's row cannot be read beside (a second object of the id
    // elsewhere): reading it back may fail, but as a result.
    if (inserted)
        {
        try
            {
            CheckObject(db, *db.LoadObjectById(id));
            }
        catch (const Result&)
            {
            }
        }
    uint64_t count = 0;
    try
        {
        db.DeleteMapObjectRange(options & 16 ? 0 : 2, UINT64_MAX, count, String());
        }
    catch (const Result&)
        {
        Check(count == 0);
        }
    if (copy)
        {
        CSqliteDataBase& other = dynamic_cast<CSqliteDataBase&>(*copy);
        Search(other, options);
        Check(other.RoadChangeCount() == db.RoadChangeCount());
        }
    }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
    {
    if (size < 2 || size > 262144)
        return 0;
    const uint8_t options = data[0];
    const std::string& name = FileName();
    std::remove((name + "-journal").c_str());
    if (FILE* file = std::fopen(name.c_str(), "wb"))
        {
        std::fwrite(data + 1, 1, size - 1, file);
        std::fclose(file);
        }
    try
        {
        std::unique_ptr<CSqliteDataBase> db = std::make_unique<CSqliteDataBase>(name.c_str(), nullptr);
        Exercise(*db, options);
        }
    catch (const Result&)
        {
        }
    std::remove(name.c_str());
    std::remove((name + "-journal").c_str());
    return 0;
    }
