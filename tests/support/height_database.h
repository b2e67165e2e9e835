// Test support: terrain heights as the terrain-height layer holds them, and a straight route to
// sample them along.
#pragma once

#include <cstdint>
#include <memory>

#include "geometry/projection.h"
#include "graphics/paint/bitmap.h"
#include "mapdata/database/map_database.h"
#include "mapdata/map_object.h"
#include "routing/route.h"
#include "support/projections.h"

namespace HalvorineTest {

/** A raster of one height over the square of aSize map units from (aX, aY), as the terrain-height layer holds it. */
class HeightDataBase: public HalvorineCore::CMapDataBase
    {
    public:
    HeightDataBase(int aX, int aY, int aSize, int aHeight): m_x(aX), m_y(aY), m_size(aSize), m_height(aHeight)
        {
        m_projection = WebMercator();
        m_layers.emplace_back("terrain-height-metres");
        m_extent = HalvorineCore::Rect(aX, aY, aX + aSize, aY + aSize);
        }

    class Context: public HalvorineCore::CMapDataContext
        {
        public:
        explicit Context(const HeightDataBase& aDataBase): m_dataBase(aDataBase) { }
        bool OnSearch() override
            {
            m_done = false;
            return true;
            }
        std::unique_ptr<HalvorineCore::MapObject> Next() override
            {
            if (m_done || !m_param.clip.Bounds().Intersects(m_dataBase.m_extent))
                return nullptr;
            m_done = true;
            return m_dataBase.Raster();
            }

        private:
        const HeightDataBase& m_dataBase;
        bool m_done = false;
        };

    std::unique_ptr<HalvorineCore::CMapDataContext> NewContext() override { return std::make_unique<Context>(*this); }

    private:
    std::unique_ptr<HalvorineCore::MapObject> Raster() const
        {
        using namespace HalvorineCore;
        std::unique_ptr<CBasicArrayMapObject> raster = NewArrayMapObject(RefCountedString("terrain-height-metres"), WebMercator(), 1, UserData());
        HalvorineCore::Bitmap& bitmap = raster->WritableBitmap();
        bitmap = HalvorineCore::Bitmap(HalvorineCore::K16BitMonoBitmap, 1, 1, 0, nullptr);
        bitmap.Data()[0] = uint8_t(uint16_t(m_height) >> 8);
        bitmap.Data()[1] = uint8_t(m_height);
        raster->WritableBitmapTransform() = HalvorineCore::AffineTransform(m_size, 0, 0, m_size, m_x, m_y);
        HalvorineCore::Contour& contour = raster->AppendContour();
        contour.SetClosed(true);
        for (const Point& p: { m_extent.min, Point(m_extent.max.x, m_extent.min.y), m_extent.max, Point(m_extent.min.x, m_extent.max.y) })
            contour.AppendPoint(HalvorineCore::OutlinePoint(p));
        return raster;
        }

    int m_x;
    int m_y;
    int m_size;
    int m_height;
    };

/** A route along the x axis of the given length in metres, 32 map units to the metre, taking a second a metre. */
inline HalvorineCore::Route StraightRoute(double aMetres)
    {
    using namespace HalvorineCore;
    OnCurveContour path;
    path.AppendPoint(HalvorineCore::OutlinePoint(0, 0));
    path.AppendPoint(HalvorineCore::OutlinePoint(HalvorineCore::SaturatedRound(aMetres * 32), 0));
    HalvorineCore::Route route(HalvorineCore::RouteProfile(HalvorineCore::RouteProfileType::KCar), WebMercator());
    route.AppendSegment(std::make_shared<RouteSegment>(FeatureInfo(), String("road"), String(), String(), aMetres, aMetres, 0, path, 0,
                                                       Turn(), String()));
    return route;
    }

} // namespace HalvorineTest
