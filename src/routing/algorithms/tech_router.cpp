// The TECH router that offers the stored profiles: it reads the table headers and the profile
// records of the contributing databases and forwards every query to the router of the profile
// selected.
#include "routing/algorithms/tech_router.h"

#include <string>
#include <utility>

#include "core/result.h"
#include "core/stream.h"
#include "mapdata/database/map_database.h"
#include "mapdata/mapfile/map_table_type.h"

namespace HalvorineCore {

namespace {

constexpr uint64_t KMaxTableVersion = 4;
// From this version on the header has a length, a 16-bit profile count and the hub-label flag.
constexpr uint64_t KLengthHeaderVersion = 3;
// The fields a header length must at least cover: the length itself, the count and the flag; and
// in the tile header the length, the graph id, the degree square and two bytes.
constexpr uint32_t KMinHeaderLength = 8;
constexpr uint32_t KMinTileHeaderLength = 12;
constexpr uint16_t KHubLabelFlag = 1;

void CheckInsideTable(const CTECHRouter::TInputInfo& aInput, int64_t aPosition)
    {
    if (aPosition < aInput.tableStart || aPosition >= aInput.tableEnd)
        throw Result(KErrorCorrupt);
    }

} // namespace

CTECHRouter::CTECHRouter(std::shared_ptr<CMap> aMap, std::vector<CMapDataBase*>& aDataBases, int aTable):
    TStoredProfileRouter(std::move(aMap)),
    m_table(aTable)
    {
    if (aDataBases.empty())
        throw Result(KErrorInvalidParameter);
    const bool tiled = aTable == int(MapTableType::KRouteTableTECHTiled);
    for (CMapDataBase* dataBase: aDataBases)
        {
        InputStream* stream = dataBase ? dataBase->RouteInfoStream(aTable) : nullptr;
        if (!stream || dataBase->FileDataIsFullMeters())
            throw Result(KErrorUnimplemented);
        TInputInfo input;
        input.dataBase = dataBase;
        input.stream = stream;
        input.tableStart = stream->Position();
        const CMapDataBase::TTableInfo table = dataBase->TableInfo(aTable);
        input.tableEnd = table.position == input.tableStart && table.end > table.position ? table.end : stream->StreamLength();

        const uint64_t version = stream->ReadUint();
        if (version > KMaxTableVersion)
            throw Result(KErrorUnknownVersion);
        m_tableVersion = unsigned(version);
        uint64_t count = 0;
        if (version < KLengthHeaderVersion)
            count = stream->ReadUint();
        else
            {
            const int64_t start = stream->Position();
            const uint32_t length = stream->ReadUint32();
            count = stream->ReadUint16();
            input.hubLabels = stream->ReadUint16() == KHubLabelFlag;
            if (length < KMinHeaderLength)
                throw Result(KErrorCorrupt);
            stream->Seek(start + length);
            }
        bool used = true;
        if (tiled)
            {
            const int64_t start = stream->Position();
            const uint32_t length = stream->ReadUint32();
            const uint32_t graphId = stream->ReadUint32();
            input.degreeSquare = stream->ReadUint16();
            input.extra1 = stream->ReadUint8();
            input.extra2 = stream->ReadUint8();
            if (length < KMinTileHeaderLength)
                throw Result(KErrorCorrupt);
            stream->Seek(start + length);
            if (m_inputs.empty())
                m_graphId = graphId;
            else
                used = graphId == m_graphId;
            }

        int64_t position = stream->Position();
        for (uint64_t i = 0; i < count; i++)
            {
            if (position == 0)
                throw Result(KErrorCorrupt);
            CheckInsideTable(input, position);
            stream->Seek(position);
            stream->ReadFilePosition();
            const uint64_t next = stream->ReadFilePosition();
            // A map-file string, as the map database reads it when it opens the file: a profile
            // that the database could not read would have kept the file from opening.
            const std::string bytes = stream->ReadUtf8StringToStdString();
            MemoryInputStream profileStream(reinterpret_cast<const uint8_t*>(bytes.data()), int64_t(bytes.size()));
            TProfileInfo info { RouteProfile(profileStream), position };
            // Where the data does not tell the driving side, crossing traffic costs no more than any turn.
            if (!dataBase->DrivingSideKnown())
                info.profile.crossTrafficTurnTime = info.profile.turnTime;
            input.profiles.push_back(std::move(info));
            position = next ? position + int64_t(next) : 0;
            }
        if (used)
            m_inputs.push_back(std::move(input));
        // Only a tiled table with a graph id is spread over several databases.
        if (m_graphId == 0)
            break;
        }
    SetBuiltInProfile(0);
    }

std::unique_ptr<CTECHRouterForProfile> CTECHRouter::MakeProfileRouter(unsigned aIndex)
    {
    int idBits = 0;
    if (m_table == int(MapTableType::KRouteTableTECHTiled))
        idBits = m_inputs.front().stream->FilePositionWidth() == 5 ? 56 : 48;
    return std::make_unique<CTECHRouterForProfile>(map, m_inputs, m_tableVersion, *BuiltInProfile(aIndex), aIndex, idBits);
    }

std::vector<uint32_t> CTECHRouter::TimeAndDistanceMatrix(const std::vector<Point>& aFrom, const std::vector<Point>& aTo,
                                                         const LocationMatchParam& aMatchParam, std::function<void(double, double)>* aProgress)
    {
    return m_activeRouter->TimeAndDistanceMatrix(aFrom, aTo, aMatchParam, aProgress);
    }

} // namespace HalvorineCore
