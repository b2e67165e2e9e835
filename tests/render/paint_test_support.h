// Test support for the map painter: a view over a test database whose objects are placed in
// display pixels, a context that records the shapes it fills, pixels read as RGBA, and the same
// drawing done by Cairo for comparison.
#pragma once

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "geometry/path.h"
#include "graphics/context/color_bitmap_context.h"
#include "graphics/paint/bitmap.h"
#include "graphics/text/engine.h"
#include "mapdata/feature_info.h"
#include "mapdata/map_object.h"
#include "render/map.h"
#include "render_test_support.h"
#include "style/draw_param.h"

namespace HalvorineTest {

using namespace HalvorineCore;

// Opaque pixels as Rgba reads them.
constexpr uint32_t KRedPixel = 0xFF0000FF;
constexpr uint32_t KGreenPixel = 0x00FF00FF;
constexpr uint32_t KBluePixel = 0x0000FFFF;
constexpr uint32_t KWhitePixel = 0xFFFFFFFF;
constexpr uint32_t KBlackPixel = 0x000000FF;

/** A pixel of a 32-bit premultiplied bitmap as 0xRRGGBBAA. */
inline uint32_t Rgba(const BitmapView& aBitmap, int aX, int aY)
    {
    const uint8_t* p = aBitmap.Data() + int64_t(aY) * aBitmap.RowBytes() + 4 * aX;
    return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }

/** A colour context that keeps every shape it fills, in display coordinates, with the paint colour. */
class RecordingContext: public C32BitColorBitmapGraphicsContext
    {
    public:
    struct Shape
        {
        Outline path;
        Color color;
        };

    RecordingContext(std::shared_ptr<CEngine> aEngine, int aWidth, int aHeight): C32BitColorBitmapGraphicsContext(std::move(aEngine), aWidth, aHeight) { }

    Result DrawShape(const MPath& aPath) override
        {
        shapes.push_back(Shape { Outline(aPath), Paint().color });
        return C32BitColorBitmapGraphicsContext::DrawShape(aPath);
        }

    std::vector<Shape> shapes;
    };

/** A feature info word for a route of the class (1 bridge, 2 tunnel, 3 other) on a level, with flags. */
inline FeatureInfo RouteInfo(unsigned aRouteClass, int aLevel = 0, bool aOneWay = false, bool aBackward = false, bool aDriveOnLeft = false)
    {
    uint32_t word = aRouteClass | uint32_t(aLevel & 15) << 2;
    if (aOneWay)
        word |= FeatureInfo::KOneWayFlag;
    if (aBackward)
        word |= FeatureInfo::KBackwardFlag;
    if (aDriveOnLeft)
        word |= FeatureInfo::KDriveOnLeftFlag;
    return FeatureInfo::FromWord(word);
    }

/** A non-route feature info on a level. */
inline FeatureInfo LevelInfo(int aLevel)
    {
    return FeatureInfo::FromWord(FeatureInfo().Word() | uint32_t(aLevel & 15) << 2);
    }

/** The scale at which a view shows one pixel per projected metre, at the default pixel size. */
constexpr double KOnePixelPerMetre = 1000 / 0.5 / 0.35277777777777775;

/**
A view of aWidth by aHeight pixels over a test database, with a style sheet, drawing into a
recording context of the same size. The view shows one pixel a metre, 32 map units, with its
top-left corner on a whole map unit, so that objects given in display pixels (multiples of a 32nd)
are stored at exactly the map coordinates that the view shows there.
*/
class PaintFixture
    {
    public:
    explicit PaintFixture(const std::string& aSheet, int aWidth = 64, int aHeight = 64)
        {
        auto db = std::make_unique<TestDataBase>();
        db->SetExtent(Rect(0, 0, 100000, 100000));
        dataSet = NewDataSet(std::move(db), &this->db);
        map = NewView(dataSet, aWidth, aHeight, aSheet);
        map->SetScale(KOnePixelPerMetre);
        map->SetViewCenter(Point2<double>(10000, 90000), CoordType::KMap, Point2<double>(-0.5, -0.5), false, nullptr);
        gc = std::make_unique<RecordingContext>(map->Engine(), aWidth, aHeight);
        }

    /** Adds an object of one or more contours through the points in pixels. */
    MapObject& Add(MapObjectType aType, const char* aLayer, const std::vector<std::vector<Point2<double>>>& aContours, FeatureInfo aInfo = FeatureInfo())
        {
        auto object = std::make_unique<CBasicMapObject>(RefCountedString(aLayer), aType, WebMercator(), ++m_id, 0);
        for (const std::vector<Point2<double>>& pixels: aContours)
            {
            Contour& contour = object->AppendContour();
            contour.SetClosed(aType == MapObjectType::KPolygon);
            for (const Point2<double>& p: pixels)
                {
                const Point2<double> m = map->DisplayPixelsToMapCoordinates(p, nullptr);
                contour.AppendPointEvenIfSame(OutlinePoint(SaturatedRound(m.x), SaturatedRound(m.y)));
                }
            }
        object->SetFeatureInfo(aInfo);
        MapObject& added = *object;
        db->Add(std::move(object));
        return added;
        }
    MapObject& Add(MapObjectType aType, const char* aLayer, std::initializer_list<Point2<double>> aPixels, FeatureInfo aInfo = FeatureInfo())
        {
        return Add(aType, aLayer, std::vector<std::vector<Point2<double>>> { aPixels }, aInfo);
        }
    MapObject& Line(const char* aLayer, std::initializer_list<Point2<double>> aPixels, FeatureInfo aInfo = FeatureInfo())
        {
        return Add(MapObjectType::KLine, aLayer, aPixels, aInfo);
        }
    MapObject& Polygon(const char* aLayer, std::initializer_list<Point2<double>> aPixels, FeatureInfo aInfo = FeatureInfo())
        {
        return Add(MapObjectType::KPolygon, aLayer, aPixels, aInfo);
        }
    /** Sets an attribute of an object added here. */
    static void SetAttribute(MapObject& aObject, const char* aKey, const char* aValue)
        {
        static_cast<CBasicMapObject&>(aObject).SetStringAttribute(String(aKey), String(aValue));
        }

    void Draw(std::shared_ptr<CMapDrawParam> aParam = nullptr)
        {
        gc->shapes.clear();
        map->Draw(*gc, std::move(aParam));
        }
    uint32_t Pixel(int aX, int aY) const { return Rgba(*gc->Bitmap(), aX, aY); }

    TestDataBase* db = nullptr;
    std::shared_ptr<FrameworkMapDataSet> dataSet;
    std::unique_ptr<CMap> map;
    std::unique_ptr<RecordingContext> gc;

    private:
    uint64_t m_id = 0;
    };

/** A style sheet with no border and no background, so that only the layers draw, followed by the layers given. */
inline std::string Sheet(const std::string& aLayers)
    {
    return "<HalvorineStyleSheet border='none' background='none'>" + aLayers + "</HalvorineStyleSheet>";
    }

/** Draws with Cairo on a transparent ARGB surface of the size and returns its pixels as 0xRRGGBBAA, premultiplied. */
template<class F> std::vector<uint32_t> CairoPixels(int aWidth, int aHeight, F&& aDraw)
    {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, aWidth, aHeight);
    cairo_t* cr = cairo_create(surface);
    aDraw(cr);
    cairo_surface_flush(surface);
    std::vector<uint32_t> pixels;
    const uint8_t* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < aHeight; y++)
        for (int x = 0; x < aWidth; x++)
            {
            uint32_t argb;
            std::memcpy(&argb, data + y * stride + 4 * x, 4);
            pixels.push_back(argb << 8 | argb >> 24);
            }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return pixels;
    }

/** The pixels of a 32-bit bitmap as 0xRRGGBBAA. */
inline std::vector<uint32_t> Pixels(const BitmapView& aBitmap)
    {
    std::vector<uint32_t> pixels;
    for (int y = 0; y < aBitmap.Height(); y++)
        for (int x = 0; x < aBitmap.Width(); x++)
            pixels.push_back(Rgba(aBitmap, x, y));
    return pixels;
    }

/** Sets Cairo's source to a straight 0xRRGGBBAA colour. */
inline void CairoColor(cairo_t* aCairo, uint32_t aRgba)
    {
    cairo_set_source_rgba(aCairo, (aRgba >> 24) / 255.0, (aRgba >> 16 & 255) / 255.0, (aRgba >> 8 & 255) / 255.0, (aRgba & 255) / 255.0);
    }

inline void CairoPath(cairo_t* aCairo, std::initializer_list<Point2<double>> aPixels, bool aClosed)
    {
    bool first = true;
    for (const Point2<double>& p: aPixels)
        {
        first ? cairo_move_to(aCairo, p.x, p.y) : cairo_line_to(aCairo, p.x, p.y);
        first = false;
        }
    if (aClosed)
        cairo_close_path(aCairo);
    }

/** The largest difference of any channel over the pixels, their mean over the pixels either image touches, and where the largest is. */
struct ImageComparison
    {
    int largest = 0;
    double mean = 0;
    std::string where;
    };

inline ImageComparison Compare(const std::vector<uint32_t>& aOurs, const std::vector<uint32_t>& aTheirs, int aWidth)
    {
    ImageComparison c;
    int64_t sum = 0;
    int touched = 0;
    for (size_t i = 0; i < aOurs.size() && i < aTheirs.size(); i++)
        {
        if (!aOurs[i] && !aTheirs[i])
            continue;
        touched++;
        int largest = 0;
        for (int shift = 0; shift < 32; shift += 8)
            largest = std::max(largest, std::abs(int(aOurs[i] >> shift & 255) - int(aTheirs[i] >> shift & 255)));
        sum += largest;
        if (largest > c.largest)
            {
            c.largest = largest;
            char text[96];
            std::snprintf(text, sizeof text, "%d,%d: ours %08X, Cairo's %08X", int(i % size_t(aWidth)), int(i / size_t(aWidth)), aOurs[i], aTheirs[i]);
            c.where = text;
            }
        }
    c.mean = touched ? double(sum) / touched : 0;
    return c;
    }

} // namespace HalvorineTest
