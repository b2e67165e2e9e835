// Writing any map database as an SQLite map.

#include <memory>
#include <vector>

#include "core/file.h"
#include "core/result.h"
#include "mapdata/database/writable_database_param.h"
#include "mapdata/database/map_database.h"
#include "mapdata/map_object.h"
#include "mapdata/writable/sqlite_database.h"

namespace HalvorineCore {

namespace {

// Objects gathered for one transaction of the new file.
constexpr size_t KObjectsPerTransaction = 16384;

} // namespace

void CMapDataBase::WriteHvsql(const MString& aFileName)
    {
    if (m_pointFormat != KPointFormat32ndsOfMetre)
        throw Result(KErrorUnimplemented);

    // The new file is made beside the target and replaces it only when complete and closed.
    FileReplacement replacement(aFileName.CreateUtf8String());
        {
        CSqliteAccessor accessor;
        CWritableDataBaseParam param;
        param.projection = m_projection;
        param.dataSetName = m_dataSetName;
        param.copyright = m_copyright;
        param.fileName = String(replacement.TemporaryName());
        const std::unique_ptr<CMapDataBase> target = accessor.NewWritableDataBase(param);
        MWritableMapDataBase& writable = *target->GetWritableDataBaseInterface();

        const ArenaLoan loan(*this, std::make_shared<MapObjectArena>());
        // Objects may live in the lent arena: they go before the loan ends.
        std::vector<std::unique_ptr<MapObject>> objects;
        objects.reserve(KObjectsPerTransaction);
        for (unsigned i = 0; i < Layers(); i++)
            {
            LayerDataParam query;
            query.layer = *Layer(i);
            const std::unique_ptr<CMapDataContext> context = NewContext();
            if (!context->Search(query))
                continue;
            while (std::unique_ptr<MapObject> object = context->Next())
                {
                if (object->Type() == MapObjectType::KArray)
                    continue;
                objects.push_back(std::move(object));
                if (objects.size() == KObjectsPerTransaction)
                    {
                    writable.InsertMapObjects(objects, false);
                    objects.clear();
                    }
                }
            }
        if (!objects.empty())
            writable.InsertMapObjects(objects, false);
        }
    replacement.Commit();
    }

} // namespace HalvorineCore
