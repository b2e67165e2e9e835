// The contraction-hierarchy router that offers the stored profiles: it gathers the profile
// sections of the contributing databases and forwards every query to the router of the profile
// selected.
#include "routing/algorithms/ch_router.h"

#include <utility>

#include "core/result.h"
#include "core/stream.h"
#include "mapdata/database/map_database.h"
#include "mapdata/mapfile/map_table_type.h"

namespace HalvorineCore::Router {

namespace {

/** The turn-restriction lists behind a profile section's header: a count, then each list's count and entries, all varints. */
std::vector<std::vector<uint32_t>> ReadRestrictionLists(InputStream& aStream, int64_t aSection)
    {
    aStream.Seek(aSection);
    const uint32_t headerLength = aStream.ReadUint32();
    aStream.Seek(aSection + headerLength);
    std::vector<std::vector<uint32_t>> lists(aStream.CheckItemCount(aStream.ReadUintMax32(), 1));
    for (std::vector<uint32_t>& list: lists)
        {
        list.resize(aStream.CheckItemCount(aStream.ReadUintMax32(), 1));
        for (uint32_t& entry: list)
            entry = aStream.ReadUintMax32();
        }
    return lists;
    }

} // namespace

CContractionHierarchyRouter::CContractionHierarchyRouter(std::shared_ptr<CMap> aMap, const std::vector<CMapDataBase*>& aDataBases,
                                                         int aTableType):
    TStoredProfileRouter(std::move(aMap)),
    m_tableType(aTableType)
    {
    if (aDataBases.empty())
        throw Result(KErrorInvalidParameter);
    for (CMapDataBase* dataBase: aDataBases)
        {
        InputStream* stream = dataBase ? dataBase->RouteInfoStream(aTableType) : nullptr;
        if (!stream || dataBase->FileDataIsFullMeters())
            throw Result(KErrorUnimplemented);
        TInputInfo input;
        input.dataBase = dataBase;
        input.stream = stream;
        bool accepted = true;
        if (aTableType == int(MapTableType::KRouteTableCHTiled))
            {
            stream->ReadUint32();
            const uint32_t dataId = stream->ReadUint32();
            input.degreeSquare = stream->ReadUint16();
            input.extra1 = stream->ReadUint8();
            input.extra2 = stream->ReadUint8();
            if (m_inputs.empty())
                m_dataId = dataId;
            else
                accepted = dataId == m_dataId;
            }
        if (accepted)
            {
            // The database has walked the chain of sections when it opened the map.
            const std::vector<CMapDataBase::TRouteProfileSection>& sections = dataBase->RouteProfileSections();
            for (size_t i = 0; i < sections.size(); i++)
                if (sections[i].table == aTableType)
                    input.profiles.push_back({ dataBase->RouteProfiles()[i], sections[i].position,
                                               ReadRestrictionLists(*stream, sections[i].position) });
            m_inputs.push_back(std::move(input));
            }
        // Only a tiled table with a data id is spread over several databases.
        if (m_dataId == 0)
            break;
        }
    SetBuiltInProfile(0);
    }

std::unique_ptr<CContractionHierarchyRouterForProfile> CContractionHierarchyRouter::MakeProfileRouter(unsigned aIndex)
    {
    int positionBits = 0;
    if (m_tableType == int(MapTableType::KRouteTableCHTiled))
        positionBits = m_inputs.front().stream->FilePositionWidth() == 4 ? 48 : 56;
    return std::make_unique<CContractionHierarchyRouterForProfile>(map, m_inputs, aIndex, m_tableType, positionBits);
    }

} // namespace HalvorineCore::Router
