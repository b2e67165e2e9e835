// The data set's changes of map contents: objects inserted and deleted, maps read and saved.
#include "mapdata/dataset/map_data_set.h"

#include <optional>

#include "core/file.h"
#include "core/sax.h"
#include "core/stream.h"
#include "mapdata/map_object.h"

namespace HalvorineCore {

namespace {

/** The buffer of the files that maps are read from. */
constexpr unsigned KReadBufferSize = 65536;

/** One single-point contour a point, open contours a line, closed ones of three points or more a polygon; 15 otherwise. */
MapObjectType TypeOfPath(const MPath& aPath)
    {
    // Every pass of the loop either sets the type or throws, and an empty path throws here first,
    // so the dereference at the end always has a value. For example, two open contours give KLine,
    // while an open contour followed by a closed one throws at the closed one.
    const unsigned contours = aPath.Contours();
    if (contours == 0)
        throw Result(KErrorInvalidParameter);
    std::optional<MapObjectType> type;
    for (unsigned i = 0; i < contours; i++)
        {
        const ContourView contour = aPath.ContourByIndex(i);
        // The single-point test comes before the closed test, so a closed contour of one point
        // still counts as a point.
        if (contour.Points() == 1)
            {
            // A single-point contour is accepted only as the sole contour, so a point can never be
            // mixed with lines or polygons.
            if (contours != 1)
                throw Result(KErrorInvalidParameter);
            type = MapObjectType::KPoint;
            }
        else if (!contour.Closed())
            {
            if (type == MapObjectType::KPolygon)
                throw Result(KErrorInvalidParameter);
            type = MapObjectType::KLine;
            }
        else
            {
            // A closed contour of two points throws here, as does any closed contour after an open
            // one. The check at 299 rejects the reverse order.
            if (contour.Points() < 3 || type == MapObjectType::KLine)
                throw Result(KErrorInvalidParameter);
            type = MapObjectType::KPolygon;
            }
        }
    return *type;
    }

} // namespace

MWritableMapDataBase& FrameworkMapDataSet::WritableInterface(CMapDataBase& aDataBase)
    {
    // A null writable side marks a read-only database.
    MWritableMapDataBase* writable = aDataBase.GetWritableDataBaseInterface();
    if (!writable)
        throw Result(KErrorMapDataReadOnly);
    return *writable;
    }

void FrameworkMapDataSet::ChangeDynamicData(CMapDataBase& aDataBase, std::function<void()> aChange)
    {
    // The change runs first. If it throws, the rest is skipped, so a failed change leaves the
    // recorded extent, generation, change count and report untouched.
    aChange();
    // The extent before the change is the one recorded at the last change made through this
    // data set, or when the database was added; one changed through another data set sharing
    // its contents differs from it too, and is accounted for here.
    const auto recorded = m_recordedExtents.find(aDataBase.Handle());
    // This is empty when nothing has been recorded for the handle. An empty value never equals the
    // Rect recorded just after, so the first change of such a database always recomputes the
    // combined extent.
    const std::optional<Rect> before = recorded != m_recordedExtents.end() ? std::optional<Rect>(recorded->second) : std::nullopt;
    RecordExtent(aDataBase);
    MapChange change;
    // The combined extent is recomputed only when this database's recorded extent moved. The
    // generation and change count below advance even when the change altered nothing.
    if (before != m_recordedExtents[aDataBase.Handle()])
        change.extentChanged = UpdateMapExtent();
    IncrementGeneration();
    aDataBase.IncrementChangeCount();
    HandleMapChange(change);
    }

void FrameworkMapDataSet::AccountForChangeThroughCopy(uint32_t aHandle, const Rect& aExtent)
    {
    std::lock_guard lock(m_mutex);
    const std::shared_ptr<CMapDataBase> dataBase = FindMapDb(aHandle);
    if (!dataBase)
        return;
    MapChange change;
    // This is keyed by the database's own handle, as ChangeDynamicData keys it. Subscripting
    // creates an entry for a handle without one, so the comparison is then against a default Rect.
    Rect& recorded = m_recordedExtents[dataBase->Handle()];
    if (recorded != aExtent)
        {
        recorded = aExtent;
        change.extentChanged = UpdateMapExtent();
        }
    IncrementGeneration();
    dataBase->IncrementChangeCount();
    HandleMapChange(change);
    }

void FrameworkMapDataSet::ChangeMap(uint32_t aHandle, const std::function<void(MWritableMapDataBase&)>& aChange)
    {
    // The mutex stays held across the lookup, the writable check, the change and the report. An
    // unknown or read-only map throws before ChangeDynamicData, so nothing is accounted.
    std::lock_guard lock(m_mutex);
    const std::shared_ptr<CMapDataBase> dataBase = RequiredMapDb(aHandle);
    MWritableMapDataBase& writable = WritableInterface(*dataBase);
    // Capturing by reference is sound because the change runs within this call.
    ChangeDynamicData(*dataBase, [&aChange, &writable] { aChange(writable); });
    }

void FrameworkMapDataSet::InsertMapObject(uint32_t aHandle, const MString& aLayer, const MPath& aGeometry, const MString& aAttributes,
                                          FeatureInfo aFeatureInfo, uint64_t& aId, bool aReplace)
    {
    // The type is worked out before ChangeMap, so a path that TypeOfPath rejects throws without
    // taking the mutex or looking up the map.
    InsertMapObject(aHandle, TypeOfPath(aGeometry), aLayer, aGeometry, aAttributes, aFeatureInfo, aId, aReplace);
    }

void FrameworkMapDataSet::InsertMapObject(uint32_t aHandle, MapObjectType aType, const MString& aLayer, const MPath& aGeometry,
                                          const MString& aAttributes, FeatureInfo aFeatureInfo, uint64_t& aId, bool aReplace)
    {
    ChangeMap(aHandle, [&](MWritableMapDataBase& aWritable)
        {
        aWritable.InsertMapObject(aType, aLayer, aGeometry, aAttributes, aFeatureInfo, aId, aReplace);
        });
    }

void FrameworkMapDataSet::InsertPointMapObject(uint32_t aHandle, const MString& aLayer, const Point& aPoint, const MString& aAttributes,
                                               FeatureInfo aFeatureInfo, uint64_t& aId, bool aReplace)
    {
    ChangeMap(aHandle, [&](MWritableMapDataBase& aWritable)
        {
        aWritable.InsertPointMapObject(aLayer, aPoint, aAttributes, aFeatureInfo, aId, aReplace);
        });
    }

void FrameworkMapDataSet::InsertEllipseMapObject(uint32_t aHandle, const MString& aLayer, const Point2<double>& aCentre, double aRadiusX,
                                                 double aRadiusY, double aRotationDegrees, const MString& aAttributes,
                                                 FeatureInfo aFeatureInfo, uint64_t& aId, bool aReplace)
    {
    ChangeMap(aHandle, [&](MWritableMapDataBase& aWritable)
        {
        aWritable.InsertEllipseMapObject(aLayer, aCentre, aRadiusX, aRadiusY, aRotationDegrees, aAttributes, aFeatureInfo, aId, aReplace);
        });
    }

void FrameworkMapDataSet::InsertEnvelopeMapObject(uint32_t aHandle, const MString& aLayer, const MPath& aPath, int aWidth,
                                                  const MString& aAttributes, FeatureInfo aFeatureInfo, uint64_t& aId, bool aReplace,
                                                  LineCap aCap, bool aCloseOpenContours)
    {
    ChangeMap(aHandle, [&](MWritableMapDataBase& aWritable)
        {
        aWritable.InsertEnvelopeMapObject(aLayer, aPath, aWidth, aAttributes, aFeatureInfo, aId, aReplace, aCap, aCloseOpenContours);
        });
    }

void FrameworkMapDataSet::DeleteMapObjectRange(uint32_t aHandle, uint64_t aFirst, uint64_t aLast, uint64_t& aCount,
                                               const MString& aCondition)
    {
    // The count is zeroed before the map is looked up, so a throw for an unknown or read-only map
    // leaves it at 0.
    aCount = 0;
    ChangeMap(aHandle, [&](MWritableMapDataBase& aWritable)
        {
        aWritable.DeleteMapObjectRange(aFirst, aLast, aCount, aCondition);
        });
    }

void FrameworkMapDataSet::DeleteMapObjectArray(uint32_t aHandle, const uint64_t* aIds, unsigned aIdCount, uint64_t& aCount,
                                               const MString& aCondition)
    {
    aCount = 0;
    ChangeMap(aHandle, [&](MWritableMapDataBase& aWritable)
        {
        aWritable.DeleteMapObjectArray(aIds, aIdCount, aCount, aCondition);
        });
    }

void FrameworkMapDataSet::DeleteAllMapObjects(uint32_t aHandle, uint64_t& aCount)
    {
    // Passing 0 and UINT64_MAX to the range delete covers every id, so this shares that method's
    // zeroing of aCount and its accounting.
    DeleteMapObjectRange(aHandle, 0, UINT64_MAX, aCount, String());
    }

// Reading and writing maps.

void FrameworkMapDataSet::SaveMap(uint32_t aHandle, const String& aFileName, FileType aType)
    {
    std::lock_guard lock(m_mutex);
    // The save runs under the mutex on any database, writable or not. It changes neither the
    // generation nor the extent and reports nothing.
    RequiredMapDb(aHandle)->Write(aFileName, aType);
    }

void FrameworkMapDataSet::ReadInto(uint32_t aHandle, const std::function<void(MWritableMapDataBase&)>& aRead)
    {
    std::lock_guard lock(m_mutex);
    const std::shared_ptr<CMapDataBase> dataBase = RequiredMapDb(aHandle);
    // If the read throws, the extent is not recorded and nothing is reported.
    aRead(WritableInterface(*dataBase));
    RecordExtent(*dataBase);
    MapChange change;
    // Unlike ChangeDynamicData, this reports the databases flag set. It always recomputes the
    // combined extent, and it leaves both the generation and the database's change count as they
    // were.
    change.databasesChanged = true;
    change.extentChanged = UpdateMapExtent();
    HandleMapChange(change);
    }

void FrameworkMapDataSet::ReadMap(uint32_t aHandle, InputStream& aStream, FileType aType)
    {
    ReadInto(aHandle, [&](MWritableMapDataBase& aWritable) { aWritable.Read(aStream, aType); });
    }

void FrameworkMapDataSet::ReadMap(uint32_t aHandle, const String& aFileName, FileType aType)
    {
    ReadInto(aHandle, [&](MWritableMapDataBase& aWritable)
        {
        // The file is opened inside the read, so an unknown or read-only map fails before the file
        // is touched, and the file is read under the mutex with a 64 KiB buffer.
        SimpleFileInputStream stream(aFileName.CreateUtf8String(), KReadBufferSize);
        aWritable.Read(stream, aType);
        });
    }

void FrameworkMapDataSet::ReadMap(uint32_t aHandle, const std::vector<uint8_t>& aBytes)
    {
    ReadInto(aHandle, [&](MWritableMapDataBase& aWritable)
        {
        // The stream reads the caller's bytes in place, and they outlive it because the read
        // finishes within this call.
        MemoryInputStream stream(aBytes.data(), int64_t(aBytes.size()));
        aWritable.Read(stream, FileType::KHvmsFile);
        });
    }

void FrameworkMapDataSet::ReadGpx(uint32_t aHandle, const String& aFileName)
    {
    std::lock_guard lock(m_mutex);
    // This goes straight to the database's own GPX reader, without WritableInterface, RecordExtent
    // or a report.
    const std::shared_ptr<CMapDataBase> dataBase = RequiredMapDb(aHandle);
    SimpleFileInputStream stream(aFileName.CreateUtf8String(), KReadBufferSize);
    FileLocation location;
    dataBase->ReadGpx(stream, location);
    }

} // namespace HalvorineCore
