/*
 * Chooses a layer's data set for a scale level and serves the map file's shared strings. The
 * string table's constructor reads the count and up to KCachedStrings strings into one buffer,
 * with their starts. Find answers cached strings from memory and reads any later string from the
 * file, keeping it in the caller's TLastString.
 */
#include "mapdata/mapfile/type1_layer.h"

#include <algorithm>

#include "core/result.h"
#include "core/stream.h"
#include "mapdata/mapfile/detail/type1_bounds.h"

namespace HalvorineCore {

void CType1Layer::AddDataSet(const TDataSet& aDataSet)
    {
    // An offset of 0 marks a data set with no data, so it is not kept.
    if (aDataSet.offset != 0)
        m_dataSets.push_back(aDataSet);
    }

void CType1Layer::SetFullDetail(int32_t aThreshold, uint32_t aContentFlags)
    {
    if (m_dataSets.empty())
        return;
    m_dataSets.front().threshold = aThreshold;
    m_dataSets.front().contentFlags = aContentFlags;
    }

const TDataSet* CType1Layer::DataSetForLevel(int32_t aLevel) const
    {
    if (m_dataSets.empty())
        return nullptr;
    const TDataSet* chosen = &m_dataSets.front();
    // The default content flags have every bit set, so this bit is among them.
    if (chosen->contentFlags & KAlwaysFullDetailFlag)
        return chosen;
    // Walks forward while thresholds are reached. With thresholds 0, 5 and 20, level 10 picks the
    // second and level 25 the third; the walk stops at the first threshold not reached.
    for (size_t i = 1; i < m_dataSets.size() && aLevel >= m_dataSets[i].threshold; i++)
        chosen = &m_dataSets[i];
    return chosen;
    }

/*
String table: a 32-bit count N, the position of each string from the table's start (file
positions), then the N strings (map-file strings) in index order.
*/
CType1StringTable::CType1StringTable(int64_t aPosition, int64_t aEnd, InputStream& aStream):
    m_position(aPosition),
    m_end(aEnd),
    m_positionWidth(aStream.FilePositionWidth())
    {
    aStream.Seek(aPosition);
    Type1Detail::CheckRoom(aStream, aEnd, 1, 4);
    m_count = aStream.ReadUint32();
    Type1Detail::CheckRoom(aStream, aEnd, m_count, m_positionWidth);
    const uint32_t cached = std::min(m_count, KCachedStrings);
    // Every string takes at least its length byte.
    aStream.Seek(aPosition + 4 + int64_t(m_count) * m_positionWidth);
    Type1Detail::CheckRoom(aStream, aEnd, cached, 1);
    m_starts.reserve(size_t(cached) + 1);
    for (uint32_t i = 0; i < cached; i++)
        {
        m_starts.push_back(m_buffer.size());
        const String text = aStream.ReadString();
        m_buffer.insert(m_buffer.end(), text.Data(), text.Data() + text.Length());
        }
    // A closing start makes the length of string i the difference between starts i + 1 and i, for
    // the last cached string too.
    m_starts.push_back(m_buffer.size());
    }

bool CType1StringTable::Find(InputStream& aStream, uint32_t aIndex, TLastString& aLast, Text& aText) const
    {
    if (aIndex >= m_count)
        return false;
    // Widening to size_t keeps aIndex + 1 from wrapping at the largest 32-bit index.
    if (aIndex + size_t(1) < m_starts.size())
        {
        const size_t start = m_starts[aIndex];
        const size_t length = m_starts[aIndex + 1] - start;
        // An empty string gets a null pointer with length 0.
        aText = Text(length ? m_buffer.data() + start : nullptr, unsigned(length));
        return true;
        }
    if (aLast.index != int64_t(aIndex))
        {
        // The caller's position is saved here and restored after the read.
        const int64_t back = aStream.Position();
        aStream.Seek(m_position + 4 + int64_t(aIndex) * m_positionWidth);
        const uint64_t offset = aStream.ReadFilePosition();
        aStream.Seek(Type1Detail::PositionInside(m_position, offset, m_end));
        aLast.text = aStream.ReadString();
        aLast.index = aIndex;
        aStream.Seek(back);
        }
    aText = Text(aLast.text);
    return true;
    }

} // namespace HalvorineCore
