// Addresses of objects and points through the framework, in its locale, and one-line summaries of them.

#include "framework/framework.h"

#include "core/outcome.h"
#include "framework/framework_graphics.h"
#include "graphics/context/camera_view_context.h"
#include "render/map.h"
#include "search/address.h"

namespace HalvorineCore {

namespace {

/** Clears the address, then fills it from the lookup: a failure leaves it clear. */
template<class F> Result AddressFrom(Address& aAddress, F&& aLookup)
    {
    aAddress.Clear();
    const Result result = Outcome([&] { aAddress = aLookup(); });
    if (result)
        aAddress.Clear();
    return result;
    }

} // namespace

Result Framework::GetAddress(Address& aAddress, const MapObject& aObject) const
    {
    return AddressFrom(aAddress, [&] { return m_map->GetAddress(aObject, m_locale.c_str()); });
    }

Result Framework::GetAddress(Address& aAddress, double aX, double aY, CoordType aType, bool aFull) const
    {
    return AddressFrom(aAddress, [&] { return m_map->GetAddress(aX, aY, aType, PerspectiveGc(), m_locale.c_str(), aFull); });
    }

Result Framework::GetAddressFast(Address& aAddress, const MapObject& aObject) const
    {
    bool found = false;
    const Result result = AddressFrom(aAddress, [&] { return m_map->GetAddressFast(found, aObject, m_locale.c_str()); });
    // What was found is kept, usable or not.
    if (!result && !found)
        return KErrorNotFound;
    return result;
    }

Result Framework::GetGeoCodeSummary(String& aSummary, const MapObject& aObject) const
    {
    aSummary = String();
    Address address;
    const Result result = GetAddress(address, aObject);
    if (result)
        return result;
    return Outcome([&] { aSummary = address.ToString(true, nullptr); });
    }

Result Framework::GetGeoCodeSummary(String& aSummary, double aX, double aY, CoordType aType) const
    {
    aSummary = String();
    Address address;
    const Result result = GetAddress(address, aX, aY, aType, true);
    if (result)
        return result;
    return Outcome([&]
        {
        // The point asked about, not where the address was found.
        Point2<double> point(aX, aY);
        if (aType != CoordType::KDegrees)
            point = m_map->ConvertPoint(point, aType, CoordType::KDegrees, PerspectiveGc());
        aSummary = address.ToString(true, &point);
        });
    }

} // namespace HalvorineCore
