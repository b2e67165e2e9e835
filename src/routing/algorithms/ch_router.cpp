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
    CRouter(std::move(aMap)),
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

CContractionHierarchyRouter::~CContractionHierarchyRouter()
    {
    m_activeRouter.reset();
    }

unsigned CContractionHierarchyRouter::BuiltInProfileCount()
    {
    return m_inputs.empty() ? 0 : unsigned(m_inputs.front().profiles.size());
    }

const RouteProfile* CContractionHierarchyRouter::BuiltInProfile(unsigned aIndex)
    {
    return aIndex < BuiltInProfileCount() ? &m_inputs.front().profiles[aIndex].profile : nullptr;
    }

void CContractionHierarchyRouter::SetBuiltInProfile(unsigned aIndex)
    {
    if (m_activeRouter && aIndex == m_profileIndex)
        return;
    if (aIndex >= BuiltInProfileCount())
        throw Result(KErrorNotFound);
    int positionBits = 0;
    if (m_tableType == int(MapTableType::KRouteTableCHTiled))
        positionBits = m_inputs.front().stream->FilePositionWidth() == 4 ? 48 : 56;
    auto router = std::make_unique<CContractionHierarchyRouterForProfile>(map, m_inputs, aIndex, m_tableType, positionBits);
    m_activeRouter = std::move(router);
    m_profileIndex = aIndex;
    profile = m_activeRouter->profile;
    profileInternal = m_activeRouter->profileInternal;
    }

void CContractionHierarchyRouter::CalculateRoute(const RoutePointInternal& aStart, const RoutePointInternal& aEnd, bool aNearestNode,
                                                 uint64_t* aCost, RouteCreationData* aData)
    {
    // The route server reads the search's cost from the router it holds, also after a failure.
    try
        {
        m_activeRouter->CalculateRoute(aStart, aEnd, aNearestNode, aCost, aData);
        }
    catch (...)
        {
        routeCalculationCost = m_activeRouter->routeCalculationCost;
        throw;
        }
    routeCalculationCost = m_activeRouter->routeCalculationCost;
    }

void CContractionHierarchyRouter::AppendRoute(Route& aRoute)
    {
    // The route server sets the locale of names on the router it holds.
    m_activeRouter->locale = locale;
    m_activeRouter->AppendRoute(aRoute);
    }

void CContractionHierarchyRouter::AppendRouteGeometry(Contour& aContour, std::vector<TArcAndDirection>* aArcs,
                                                      const LRPoint* aLocationReference)
    {
    m_activeRouter->AppendRouteGeometry(aContour, aArcs, aLocationReference);
    }

void CContractionHierarchyRouter::ClearRoute()
    {
    m_activeRouter->ClearRoute();
    }

bool CContractionHierarchyRouter::DrivingSideKnown()
    {
    return m_activeRouter->DrivingSideKnown();
    }

} // namespace HalvorineCore::Router
