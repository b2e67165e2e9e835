#include "mapdata/database/merge.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "mapdata/map_object.h"

namespace HalvorineCore {

namespace {

/**
A candidate point of a piece: where it may touch another. Points in one place are ordered by
their pieces, so that groups, and the chains cut from them, do not depend on how a sort treats
equal positions.
*/
struct TPointWithObjectIndex
    {
    int32_t x;
    int32_t y;
    int32_t index;

    bool operator<(const TPointWithObjectIndex& aOther) const
        {
        return x != aOther.x ? x < aOther.x : y != aOther.y ? y < aOther.y : index < aOther.index;
        }
    bool SamePlace(const TPointWithObjectIndex& aOther) const { return x == aOther.x && y == aOther.y; }
    };

using Objects = std::vector<std::unique_ptr<MapObject>>;

bool IsCandidate(const MapObject& aObject)
    {
    return aObject.Type() == MapObjectType::KLine && aObject.Contours() == 1;
    }

/**
The groups of pieces to be joined, as circular lists over the list indexes: each piece links to
the next of its group, and a piece alone links to itself. Joining two groups exchanges two links.
*/
class Groups
    {
    public:
    explicit Groups(size_t aSize): m_next(aSize)
        {
        for (size_t i = 0; i < aSize; i++)
            m_next[i] = i;
        }

    size_t Next(size_t aIndex) const { return m_next[aIndex]; }
    bool Together(size_t aA, size_t aB) const
        {
        for (size_t i = m_next[aA]; i != aA; i = m_next[i])
            if (i == aB)
                return true;
        return false;
        }
    void Join(size_t aA, size_t aB) { std::swap(m_next[aA], m_next[aB]); }

    private:
    std::vector<size_t> m_next;
    };

void GroupTouchingPieces(const Objects& aObjects, unsigned aFirst, bool aEndPoints, Groups& aGroups)
    {
    std::vector<TPointWithObjectIndex> points;
    for (size_t i = aFirst; i < aObjects.size(); i++)
        {
        const MapObject& object = *aObjects[i];
        if (!IsCandidate(object))
            continue;
        const ContourView contour = object.ContourByIndex(0);
        const unsigned count = contour.Points();
        for (unsigned p = 0; p < count; p++)
            if (!aEndPoints || p == 0 || p == count - 1)
                {
                const OutlinePoint point = contour.Point(p);
                points.push_back({ point.x, point.y, int32_t(i) });
                }
        }
    std::sort(points.begin(), points.end());

    std::vector<bool> taken;
    for (size_t start = 0; start < points.size(); )
        {
        size_t end = start + 1;
        while (end < points.size() && points[end].SamePlace(points[start]))
            end++;
        taken.assign(end - start, false);
        for (size_t c = start; c < end; c++)
            {
            if (taken[c - start])
                continue;
            const size_t a = size_t(points[c].index);
            for (size_t j = c + 1; j < end; j++)
                {
                const size_t b = size_t(points[j].index);
                if (a == b || !aObjects[a]->Mergeable(*aObjects[b]))
                    continue;
                if (!aGroups.Together(a, b))
                    aGroups.Join(a, b);
                taken[j - start] = true;
                }
            }
        start = end;
        }
    }

OutlinePoint FirstPoint(const MapObject& aPiece)
    {
    return aPiece.ContourByIndex(0).Point(0);
    }

OutlinePoint LastPoint(const MapObject& aPiece)
    {
    const ContourView contour = aPiece.ContourByIndex(0);
    return contour.Point(contour.Points() - 1);
    }

/** Whether the object has one contour with a point, so that it can start or grow a chain. */
bool CanChain(const MapObject& aObject)
    {
    return aObject.Contours() == 1 && aObject.ContourByIndex(0).Points() > 0;
    }

/** Builds one object of the pieces, in order, into the slot of the first; the other slots become null. */
void Join(Objects& aObjects, const std::vector<size_t>& aPieces)
    {
    const MapObject& first = *aObjects[aPieces.front()];
    auto joined = std::make_unique<CBasicMapObject>(first.LayerName(), first.Type(), first.Projection(), first.Id(), 0);
    joined->SetUserData(first.UserData());

    FeatureInfo featureInfo(first.FeatureInfo().Type());
    const bool leftEverywhere = std::all_of(aPieces.begin(), aPieces.end(), [&aObjects](size_t aIndex)
        {
        return aObjects[aIndex]->FeatureInfo().DriveOnLeft();
        });
    if (leftEverywhere)
        featureInfo = FeatureInfo::FromWord(featureInfo.Word() | FeatureInfo::KDriveOnLeftFlag);
    joined->SetFeatureInfo(featureInfo);

    // An attribute on which pieces disagree is removed; a later piece that has it sets it again.
    MString& attributes = *joined->WritableStringAttributes();
    for (size_t index: aPieces)
        {
        const MapObject& piece = *aObjects[index];
        for (unsigned c = 0; c < piece.Contours(); c++)
            {
            const ContourView contour = piece.ContourByIndex(c);
            if (contour.Points() == 0)
                continue;
            const OutlinePoint start = contour.Point(0);
            Contour* target = nullptr;
            for (unsigned k = 0; k < joined->Contours() && !target; k++)
                {
                Contour& candidate = joined->ContourAt(k);
                if (candidate.Point(candidate.Points() - 1) == start)
                    target = &candidate;
                }
            unsigned from = 1;
            if (!target)
                {
                target = &joined->AppendContour();
                from = 0;
                }
            for (unsigned p = from; p < contour.Points(); p++)
                target->AppendPointEvenIfSame(contour.Point(p));
            }

        unsigned position = 0;
        Text key, value;
        while (piece.NextStringAttribute(position, key, value))
            {
            const Text current = attributes.Attribute(key);
            if (current.Length() == 0)
                attributes.SetAttribute(key, value);
            else if (current != value)
                attributes.SetAttribute(key, String());
            }
        }
    joined->SetStringAttribute(String("_merged"), String(std::to_string(aPieces.size()).c_str()));

    for (size_t index: aPieces)
        aObjects[index].reset();
    aObjects[aPieces.front()] = std::move(joined);
    }

/** The first place in the chain where the piece fits, or -1: before the first piece, between two, or after the last. */
int FitInChain(const Objects& aObjects, const std::vector<size_t>& aChain, const MapObject& aPiece)
    {
    const OutlinePoint start = FirstPoint(aPiece);
    const OutlinePoint end = LastPoint(aPiece);
    const size_t n = aChain.size();
    if (end == FirstPoint(*aObjects[aChain.front()]))
        return 0;
    for (size_t p = 1; p < n; p++)
        if (start == LastPoint(*aObjects[aChain[p - 1]]) && end == FirstPoint(*aObjects[aChain[p]]))
            return int(p);
    if (start == LastPoint(*aObjects[aChain.back()]))
        return int(n);
    return -1;
    }

/** Cuts a group into chains of pieces that continue one another end to start, and joins each chain of two or more. */
void JoinChains(Objects& aObjects, const std::vector<size_t>& aGroup)
    {
    const size_t size = aGroup.size();
    std::vector<bool> left(size);
    for (size_t i = 0; i < size; i++)
        left[i] = CanChain(*aObjects[aGroup[i]]);
    size_t from = 0;
    for (;;)
        {
        size_t start = size;
        for (size_t k = 0; k < size && start == size; k++)
            if (left[(from + k) % size])
                start = (from + k) % size;
        if (start == size)
            return;
        left[start] = false;
        std::vector<size_t> chain { aGroup[start] };
        // Every other piece still left is offered once, in group order after the start.
        for (size_t k = 1; k < size; k++)
            {
            const size_t i = (start + k) % size;
            if (!left[i])
                continue;
            const int place = FitInChain(aObjects, chain, *aObjects[aGroup[i]]);
            if (place < 0)
                continue;
            chain.insert(chain.begin() + place, aGroup[i]);
            left[i] = false;
            }
        if (chain.size() > 1)
            Join(aObjects, chain);
        from = start + 1;
        }
    }

} // namespace

void Merge(std::vector<std::unique_ptr<MapObject>>& aObjects, unsigned aFirst, bool aEndPoints)
    {
    if (aObjects.size() < size_t(aFirst) + 2)
        return;
    Groups groups(aObjects.size());
    GroupTouchingPieces(aObjects, aFirst, aEndPoints, groups);

    std::vector<bool> handled(aObjects.size());
    std::vector<size_t> group;
    for (size_t i = aFirst; i < aObjects.size(); i++)
        {
        if (handled[i] || !aObjects[i])
            continue;
        group.clear();
        size_t member = i;
        do
            {
            group.push_back(member);
            handled[member] = true;
            member = groups.Next(member);
            }
        while (member != i);
        if (group.size() < 2)
            continue;
        if (aEndPoints)
            JoinChains(aObjects, group);
        else
            Join(aObjects, group);
        }
    aObjects.erase(std::remove(aObjects.begin() + aFirst, aObjects.end(), nullptr), aObjects.end());
    }

} // namespace HalvorineCore
