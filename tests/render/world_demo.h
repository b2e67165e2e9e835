// The world map of the examples as label tests and benchmarks see it: Natural Earth's countries
// and populated places, which scripts/install-deps.sh installs and tools/make_world_map.py turns
// into KML, read into an in-memory map and shown through examples/world.xml with a real font.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/file.h"
#include "core/result.h"
#include "framework/framework_engine.h"
#include "mapdata/database/writable_database_param.h"
#include "graphics/text/engine.h"
#include "graphics/text/freetype_typeface.h"
#include "mapdata/dataset/map_data_set.h"
#include "mapdata/writable/memory_map_database.h"
#include "render/map.h"
#include "style/map_style.h"
#include "support/run_tool.h"
#include "support/test_database.h"

namespace HalvorineTest {

/**
The world demo: a view of aSize by aSize pixels (or aHeight) over the world map. Ok() is false, with the reason
in Error(), when the data or the tool is missing or fails.
*/
class TWorldDemo
    {
    public:
    /** aSourceDir is the root of the source tree; a height of 0 makes the view square. */
    TWorldDemo(const std::string& aSourceDir, int aSize, int aHeight = 0)
        {
        using namespace HalvorineCore;
        const std::string data = aSourceDir + "/tests/data/naturalearth";
        const TemporaryFile kml("");
        int status = -1;
        const std::string output = RunCommand("/usr/bin/python3 '" + aSourceDir + "/tools/make_world_map.py' --data '" + data + "' '" +
                                              kml.Path() + "' 2>&1", &status);
        if (status != 0)
            {
            m_error = "tools/make_world_map.py failed (run scripts/install-deps.sh): " + output;
            return;
            }
        try
            {
            CWritableDataBaseParam param;
            param.projection = WebMercator();
            auto memory = std::make_unique<CMemoryMapDataBase>(param);
            SimpleFileInputStream stream(kml.Path(), 65536);
            memory->Read(stream, FileType::KKmlFile);

            engine = std::make_shared<CEngine>();
            engine->LoadTypefaceAccessor(std::make_unique<CFreeTypeAccessor>());
            engine->LoadTypefaceResource(String("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
            dataSet = std::make_shared<FrameworkMapDataSet>(std::make_shared<FrameworkEngine>(engine), std::move(memory));
            map = std::make_unique<CMap>(dataSet, aSize, aHeight ? aHeight : aSize);
            const std::vector<std::shared_ptr<StyleSheetData>> sheets {
                std::make_shared<StyleSheetData>((aSourceDir + "/examples/world.xml").c_str()) };
            map->SetStyleSheetData(&sheets, nullptr, nullptr, nullptr);
            }
        catch (...)
            {
            m_error = "the world map could not be read: " + ResultString(CurrentExceptionResult());
            map.reset();
            }
        }

    bool Ok() const { return map != nullptr; }
    const std::string& Error() const { return m_error; }

    /** Shows the point, in degrees, at the view's centre at the scale. */
    void Show(double aLongitude, double aLatitude, double aScale)
        {
        using namespace HalvorineCore;
        map->SetScale(aScale);
        map->SetViewCenter(Point2<double>(aLongitude, aLatitude), CoordType::KDegrees, Point2<double>(0, 0), false, nullptr);
        }

    /** The same with the scale that at the view's centre, as draw_map and the legend take it. */
    void ShowAtCentreScale(double aLongitude, double aLatitude, double aScale)
        {
        using namespace HalvorineCore;
        map->SetViewCenter(Point2<double>(aLongitude, aLatitude), CoordType::KDegrees, Point2<double>(0, 0), false, nullptr);
        map->SetScaleDenominatorInView(aScale);
        }

    std::shared_ptr<HalvorineCore::CEngine> engine;
    std::shared_ptr<HalvorineCore::FrameworkMapDataSet> dataSet;
    std::unique_ptr<HalvorineCore::CMap> map;

    private:
    std::string m_error;
    };

} // namespace HalvorineTest
