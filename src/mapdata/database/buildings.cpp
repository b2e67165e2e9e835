// Buildings near a street, and building numbers interpolated along it.

#include "mapdata/database/buildings.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>

#include "geometry/clip_region.h"
#include "geometry/point.h"
#include "mapdata/database/map_database.h"
#include "mapdata/database/relevance.h"
#include "mapdata/map_object.h"

namespace HalvorineCore {

namespace {

// Buildings are sought this far around the street's box: 100 m.
constexpr int64_t KBuildingSearchMargin = 3200;
// A building further than this from the street (20 m) must not name another street.
constexpr double KNearStreetDistance = 640;
// A step of one in the building numbers beyond the known ones, and the distance of an estimated
// building from the street: 5 m.
constexpr double KNumberStep = 160;
constexpr double KSideOffset = 160;

// The feature type given to estimated buildings.
constexpr FeatureType KBuildingType = LetterFeatureType("bui");

/** Where a building stands for its number: a point's first point, a line's middle, an area's centre of gravity. */
Point2<double> RepresentativePoint(const MapObject& aBuilding)
    {
    // A point object uses the first point of its first contour that has any; with no points at all
    // it falls back to a default-constructed point.
    switch (aBuilding.Type())
        {
        case MapObjectType::KPoint:
            for (unsigned c = 0; c < aBuilding.Contours(); c++)
                if (const ContourView contour = aBuilding.ContourByIndex(c); contour.Points())
                    return Point2<double>(contour.Point(0).x, contour.Point(0).y);
            return Point2<double>();
        case MapObjectType::KLine:
            // The point halfway along the line's length.
            return aBuilding.PointAtLength(aBuilding.Length() * 0.5);
        default:
            return aBuilding.CenterOfGravity();
        }
    }

/** How many entries of the list have a number of the same parity as aNumber. */
size_t SameParity(const std::vector<TNearestBuildingInfo>& aList, int aNumber)
    {
    // Subtracts in 64 bits so the difference cannot overflow; & 1 is 0 for any even difference,
    // negative ones included: 7 and 3 match, 7 and 4 do not.
    return size_t(std::count_if(aList.begin(), aList.end(), [aNumber](const TNearestBuildingInfo& aInfo)
        {
        return ((int64_t(aInfo.number) - aNumber) & 1) == 0;
        }));
    }

} // namespace

// Gives the length along the street at which aNumber would stand on one side, or -1 when it cannot
// be placed; aLayer takes the earlier neighbour's layer when interpolating and is left unchanged
// otherwise. Needs at least two entries.
double TNearestBuildingInfo::Position(const std::vector<TNearestBuildingInfo>& aList, int aNumber, RefCountedString& aLayer)
    {
    if (aList.size() < 2)
        return -1;
    for (size_t i = 0; i + 1 < aList.size(); i++)
        {
        const TNearestBuildingInfo& a = aList[i];
        const TNearestBuildingInfo& b = aList[i + 1];
        // aNumber must lie strictly between two neighbours, in either direction, so a number equal
        // to a known one never matches here.
        if ((a.number < aNumber && aNumber < b.number) || (a.number > aNumber && aNumber > b.number))
            {
            aLayer = a.layer;
            // Linear interpolation: number 10 at 100 and number 20 at 300 place 15 at 100 + 200 *
            // 5 / 10 = 200.
            return a.position + (b.position - a.position) * (double(aNumber) - a.number) / (double(b.number) - a.number);
            }
        }

    // Beyond the known numbers only when they run one way along the whole side.
    const bool ascending = aList[0].number < aList[1].number;
    // Any pair that breaks the direction set by the first two, or repeats a number, rules out
    // extrapolation.
    for (size_t i = 0; i + 1 < aList.size(); i++)
        if (ascending ? aList[i].number >= aList[i + 1].number : aList[i].number <= aList[i + 1].number)
            return -1;
    const TNearestBuildingInfo& first = aList.front();
    const TNearestBuildingInfo& last = aList.back();
    double position;
    // Before the first number the position steps back KNumberStep per unit of difference, and past
    // the last it steps forward; a number inside the range that no pair brackets gives -1.
    if (ascending ? aNumber < first.number : aNumber > first.number)
        position = first.position - double(std::llabs(int64_t(first.number) - aNumber)) * KNumberStep;
    else if (ascending ? aNumber > last.number : aNumber < last.number)
        position = last.position + double(std::llabs(int64_t(aNumber) - last.number)) * KNumberStep;
    else
        return -1;
    // Clamped to the street's start: first number 10 at 500 and number 4 give 500 - 6 * 160 =
    // -460, returned as 0.
    return std::max(position, 0.0);
    }

// Delivers the buildings that the setter rates as in the street; only when none qualifies does it
// try to estimate where the requested number would stand among the others.
void CMapDataBase::FindBuildingsNearStreet(MapObjectCallback aCallback, const MapObject& aStreet,
                                           const FindBuildingsNearStreetParam& aParam,
                                           const AbbreviationDictionary&, AddressRelevanceSetter& aSetter)
    {
    const Rect box = aStreet.CBox();
    LayerDataParam query;
    // The box is widened by the margin on each side, saturating at the 32-bit limits.
    query.clip = ClipRegion(Rect(SaturatedInt32(box.min.x - KBuildingSearchMargin), SaturatedInt32(box.min.y - KBuildingSearchMargin),
                                 SaturatedInt32(box.max.x + KBuildingSearchMargin), SaturatedInt32(box.max.y + KBuildingSearchMargin)));
    query.purpose = KSearchPurpose;
    MultiLayerDataParam queries;
    for (const char* layer: { "building/", "amenity/", "tourism/", "address/" })
        {
        query.layer = String(layer);
        queries.push_back(query);
        // With buildingsOnly only the "building/" layer is queried.
        if (aParam.buildingsOnly)
            break;
        }

    const bool fuzzy = aParam.matchMethod.AnyAreSet(StringMatchMethod::Flag::FuzzyFlag);
    bool found = false;
    std::vector<std::unique_ptr<MapObject>> others;
    LoadObjects([&](std::unique_ptr<MapObject> aBuilding)
        {
        // Objects that fail the test are kept for interpolation; returning true lets loading go
        // on.
        if (aSetter.SetBuildingInStreetRelevance(*aBuilding, aStreet, fuzzy, false))
            {
            found = true;
            aCallback(std::move(aBuilding));
            }
        else
            others.push_back(std::move(aBuilding));
        return true;
        }, queries, nullptr, nullptr);
    // Estimation is skipped when any building matched or nothing else was loaded.
    if (found || others.empty())
        return;

    unsigned used = 0;
    const int number = aParam.building.ToInt32(&used, 10);
    // No digits parsed from the requested building means there is no number to place.
    if (used == 0)
        return;
    if (std::unique_ptr<MapObject> estimate = FindInterpolatedBuildingNumber(aStreet, others, number, aSetter))
        aCallback(std::move(estimate));
    }

std::unique_ptr<MapObject> CMapDataBase::FindInterpolatedBuildingNumber(const MapObject& aStreet,
                                                                        std::vector<std::unique_ptr<MapObject>>& aBuildings, int aNumber,
                                                                        AddressRelevanceSetter& aSetter) const
    {
    // Needs a single-contour street with a label: distances are measured along that contour, and
    // the label is compared with addr:street.
    const Text label = aStreet.Label();
    if (aStreet.Contours() != 1 || label.Length() == 0)
        return nullptr;
    const ContourView street = aStreet.ContourByIndex(0);
    // A street without points has no length to place anything along.
    if (street.Points() == 0)
        return nullptr;

    const String numberKey("addr:housenumber");
    const String streetKey("addr:street");
    std::vector<TNearestBuildingInfo> left, right;
    for (const std::unique_ptr<MapObject>& building: aBuildings)
        {
        const Text attributes = building->StringAttributes();
        unsigned used = 0;
        const int32_t number = attributes.Attribute(numberKey).ToInt32(&used, 10);
        // Buildings without a positive parsed number or without any points are ignored.
        if (number <= 0 || used == 0 || building->PointCount() == 0)
            continue;
        double position = 0;
        bool onLeft = false;
        const double distance = street.DistanceFromPoint(RepresentativePoint(*building), nullptr, &position, &onLeft, nullptr, nullptr,
                                                         true);
        if (!std::isfinite(distance) || !std::isfinite(position))
            continue;
        // Within 20 m any numbered building counts; farther out it counts unless its addr:street
        // names another street, compared with case folded.
        if (distance > KNearStreetDistance)
            {
            const Text streetName = attributes.Attribute(streetKey);
            if (streetName.Length() && streetName.Compare(label, StringMatchMethod::FoldCase) != 0)
                continue;
            }
        (onLeft ? left : right).push_back({ building->LayerName(), position, number });
        }
    if (left.empty() && right.empty())
        return nullptr;

    // A side counts when it has two numbers, and when both sides do, two of the parity sought.
    bool useLeft = false, useRight = false;
    // Example: left holds 2, 4, 7 and right 1, 3, with 5 sought; both sides have two entries, so
    // left with one odd number is dropped and right with two odd numbers is used.
    if (left.size() >= 2 && right.size() >= 2)
        {
        useLeft = SameParity(left, aNumber) >= 2;
        useRight = SameParity(right, aNumber) >= 2;
        }
    else
        {
        useLeft = left.size() >= 2;
        useRight = right.size() >= 2;
        }
    // Only a usable side is sorted before Position walks it.
    if (useLeft)
        std::stable_sort(left.begin(), left.end());
    if (useRight)
        std::stable_sort(right.begin(), right.end());

    RefCountedString leftLayer, rightLayer;
    const double u = TNearestBuildingInfo::Position(left, aNumber, leftLayer);
    const double v = TNearestBuildingInfo::Position(right, aNumber, rightLayer);
    // Gives up only when neither side can place the number.
    if (u == -1 && v == -1)
        return nullptr;
    // A positive offset lies to the left of the street's direction.
    struct TPlace { double position; double offset; RefCountedString layer; };
    // Prefers a usable side that placed the number, left before right; failing that, whichever
    // side placed it, right first.
    const TPlace place = useLeft && u != -1 ? TPlace { u, KSideOffset, leftLayer }
                       : useRight && v != -1 ? TPlace { v, -KSideOffset, rightLayer }
                       : v != -1 ? TPlace { v, KSideOffset, rightLayer }
                       : TPlace { u, -KSideOffset, leftLayer };

    // The point at that length along the street, moved sideways by the offset.
    const Point2<double> at = street.PointAtLength(place.position, place.offset);
    // The estimate is a single point, rounded with saturation, in the layer of the building it was
    // placed from.
    auto estimate = std::make_unique<CBasicMapObject>(Point(SaturatedRound(at.x), SaturatedRound(at.y)), place.layer, m_projection, 0, 0);
    estimate->SetFeatureInfo(FeatureInfo(KBuildingType));
    estimate->SetStringAttribute(numberKey, String(std::to_string(aNumber).c_str()));
    estimate->SetStringAttribute(streetKey, label);
    // Rated against the street by the same setter as the loaded buildings.
    aSetter.SetBuildingInStreetRelevance(*estimate, aStreet, true, true);
    return estimate;
    }

} // namespace HalvorineCore
