// The street-map example: a tour of the engine on a city's streets through the framework. It
// finds two streets by name, tells the address of a point, routes between the streets by car,
// prints the route's turn instructions, draws the route over the street map into a PNG, writes it
// as GPX, and follows it with simulated position fixes through the navigator, printing the
// navigator's states and the turns it announces.
//
// The map is one of roads without route tables, as street_map_data makes from OpenStreetMap's
// roads of Gothenburg: the engine builds its road network from the roads at the first route.
//
// Usage: street_map --style FILE [options] MAP OUTPUT.png OUTPUT.gpx
//   build/release/examples/street_map --style examples/streets.xml build/release/streets/gothenburg.sqlite
//                                     build/release/street_map.png build/release/street_route.gpx

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/file.h"
#include "core/result.h"
#include "core/string.h"
#include "framework/framework.h"
#include "framework/map_object_group.h"
#include "geometry/projection.h"
#include "geometry/spherical.h"
#include "graphics/paint/bitmap.h"
#include "mapdata/database/map_database.h"
#include "mapdata/map_object.h"
#include "routing/route.h"
#include "routing/route_profile.h"
#include "search/address.h"
#include "search/find.h"

#include "example_framework.h"
#include "example_tools.h"

using namespace HalvorineCore;

namespace {

constexpr const char* KProgram = "street_map";

class Options
    {
    public:
    std::string map;
    std::string png;
    std::string gpx;
    std::vector<std::string> styleSheets;
    std::string font;
    int width = 1200;
    int height = 900;
    std::string from = "Bellmansgatan";
    std::string to = "Engelbrektsgatan";
    Point2<double> address { 11.9522, 57.6999 };
    };

constexpr const char* KUsage = "street_map --style FILE [--style FILE]... [--font FILE] [--size WIDTHxHEIGHT] [--from STREET]\n"
                               "                  [--to STREET] [--address LON,LAT] MAP OUTPUT.png OUTPUT.gpx";

void Help()
    {
    HalvorineExamples::PrintHelp(KUsage,
        "On the street map MAP (an SQLite map of roads, as street_map_data makes of Gothenburg's), finds the\n"
        "streets STREET by name, tells the address of a point, routes by car from the first street to the\n"
        "second, prints the turn instructions, draws the route over the map under the style sheets into\n"
        "OUTPUT.png, writes it as GPX to OUTPUT.gpx and follows it with simulated position fixes, one a\n"
        "second at 36 km/h, printing the navigator's states and the turns it announces.\n"
        "Exit status: 0 done, 1 failed, 2 wrong usage.",
        {
            { "--style FILE", "a style sheet (required; examples/streets.xml draws streets and routes); give" },
            { "", "several to apply them in order" },
            { "--font FILE", "a TrueType or OpenType font (default: the built-in font)" },
            { "--size WIDTHxHEIGHT", "the picture in pixels (default 1200x900)" },
            { "--from STREET", "the street the route starts on (default \"Bellmansgatan\")" },
            { "--to STREET", "the street the route ends on (default \"Engelbrektsgatan\")" },
            { "--address LON,LAT", "the point whose address is told, in degrees (default 11.9522,57.6999)" },
            { "--help", "this text" },
        });
    }

/** The options, or nothing after saying what is wrong. */
std::optional<Options> ParseOptions(int argc, char** argv)
    {
    Options options;
    std::vector<std::string> files;
    for (int i = 1; i < argc; i++)
        {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--style" && hasValue)
            options.styleSheets.push_back(argv[++i]);
        else if (arg == "--font" && hasValue)
            options.font = argv[++i];
        else if (arg == "--from" && hasValue)
            options.from = argv[++i];
        else if (arg == "--to" && hasValue)
            options.to = argv[++i];
        else if (arg == "--size" && hasValue)
            {
            const auto size = HalvorineExamples::NumberPair(argv[++i], 'x');
            if (!size || size->first < 1 || size->second < 1 || size->first > 16384 || size->second > 16384 ||
                size->first != int(size->first) || size->second != int(size->second))
                {
                std::fprintf(stderr, "%s: --size wants two whole numbers of pixels from 1 to 16384, as 1200x900\n", KProgram);
                return std::nullopt;
                }
            options.width = int(size->first);
            options.height = int(size->second);
            }
        else if (arg == "--address" && hasValue)
            {
            const auto point = HalvorineExamples::NumberPair(argv[++i], ',');
            if (!point || point->first < -180 || point->first > 180 || point->second < -85 || point->second > 85)
                {
                std::fprintf(stderr, "%s: --address wants a longitude and a latitude in degrees, as 11.9522,57.6999\n", KProgram);
                return std::nullopt;
                }
            options.address = Point2<double>(point->first, point->second);
            }
        else if (arg.size() > 1 && arg[0] == '-')
            {
            std::fprintf(stderr, "%s: unknown option or missing value: %s\n", KProgram, arg.c_str());
            return std::nullopt;
            }
        else
            files.push_back(arg);
        }
    if (files.size() != 3)
        {
        std::fprintf(stderr, "usage: %s\n(%s --help says more)\n", KUsage, KProgram);
        return std::nullopt;
        }
    options.map = files[0];
    options.png = files[1];
    options.gpx = files[2];
    if (!HalvorineExamples::StyleAndPngGiven(KProgram, options.styleSheets.size(), options.png))
        return std::nullopt;
    return options;
    }

std::string Utf8(const MString& aText)
    {
    return aText.CreateUtf8String();
    }

/** A position in degrees as people write it: "57.6988 N, 11.9447 E". */
std::string Degrees(const Point2<double>& aPoint)
    {
    char text[64];
    std::snprintf(text, sizeof text, "%.4f %c, %.4f %c", std::abs(aPoint.y), aPoint.y < 0 ? 'S' : 'N', std::abs(aPoint.x),
                  aPoint.x < 0 ? 'W' : 'E');
    return text;
    }

/** The point half way along the line, in map coordinates. */
Point2<double> HalfWay(const ContourView& aLine)
    {
    auto at = [&aLine](unsigned aIndex) { return Point2<double>(aLine.Point(aIndex).x, aLine.Point(aIndex).y); };
    double length = 0;
    for (unsigned i = 1; i < aLine.Points(); i++)
        length += std::hypot(at(i).x - at(i - 1).x, at(i).y - at(i - 1).y);
    double left = length / 2;
    for (unsigned i = 1; i < aLine.Points(); i++)
        {
        const Point2<double> a = at(i - 1);
        const Point2<double> b = at(i);
        const double piece = std::hypot(b.x - a.x, b.y - a.y);
        if (piece >= left && piece > 0)
            return Point2<double>(a.x + (b.x - a.x) * left / piece, a.y + (b.y - a.y) * left / piece);
        left -= piece;
        }
    return at(0);
    }

/**
The street of the name: the roads of that name, grouped as the search finds them, best first. Its
route point is half way along the longest of its roads, in map coordinates, on the street
itself, so that routing does not match it to a crossing road. Nothing after saying what failed.
*/
std::optional<Point2<double>> FindStreet(const Framework& aFramework, const std::string& aName)
    {
    FindParam param;
    param.text = String(aName.c_str());
    param.layers = String("road/ path");
    param.attributes = String("$");
    param.timeOut = 0;
    std::vector<MapObjectGroup> groups;
    if (const Result result = aFramework.Find(groups, param))
        {
        HalvorineExamples::Fail(KProgram, "cannot search for \"" + aName + "\"", result);
        return std::nullopt;
        }
    if (groups.empty() || groups.front().objects.empty())
        {
        std::fprintf(stderr, "%s: the map has no street named \"%s\"\n", KProgram, aName.c_str());
        return std::nullopt;
        }
    const MapObjectGroup& street = groups.front();
    const MapObject* longest = nullptr;
    double longestLength = -1;
    double total = 0;
    for (const std::unique_ptr<MapObject>& road: street.objects)
        {
        Result error = KErrorNone;
        const double length = road->LengthOrPerimeter(error);
        total += length;
        if (length > longestLength)
            {
            longest = road.get();
            longestLength = length;
            }
        }
    const Point2<double> point = HalfWay(longest->ContourByIndex(0));
    Result result = KErrorNone;
    const Point2<double> degrees = aFramework.ConvertPoint(result, point, CoordType::KMap, CoordType::KDegrees);
    std::printf("\"%s\": %zu road%s, %.0f m in all, found as \"%s\" (%s); route point at %s\n", aName.c_str(),
                street.objects.size(), street.objects.size() == 1 ? "" : "s", total, Utf8(street.name).c_str(),
                FeatureTypeName(longest->FeatureInfo().Type()).c_str(), Degrees(degrees).c_str());
    return point;
    }

/** The point aDistance metres along the route and the route's heading there, in degrees. */
NavigationData FixAlong(const Framework& aFramework, const Route& aRoute, double aTime, double aDistance)
    {
    auto degreesAt = [&](double aAlong)
        {
        Result result = KErrorNone;
        return aFramework.ConvertPoint(result, aRoute.PointAtDistance(aAlong).nearestPoint, CoordType::KMap, CoordType::KDegrees);
        };
    NavigationData fix;
    fix.validity = NavigationData::KTimeValid | NavigationData::KPositionValid | NavigationData::KSpeedValid | NavigationData::KCourseValid;
    fix.time = aTime;
    fix.position = degreesAt(aDistance);
    const Point2<double> behind = degreesAt(aDistance - 3);
    const Point2<double> ahead = degreesAt(aDistance + 3);
    fix.course = AzimuthInDegrees(behind.x, behind.y, ahead.x, ahead.y);
    fix.speed = 36;
    return fix;
    }

const char* StateName(NavigationState aState)
    {
    switch (aState)
        {
        case NavigationState::KNoRoute: return "no route";
        case NavigationState::KNoPosition: return "no position";
        case NavigationState::KOnRoute: return "on the route";
        case NavigationState::KOffRoute: return "off the route";
        case NavigationState::KReRouting: return "re-routing";
        case NavigationState::KReRouteDone: return "re-routed";
        case NavigationState::KTurnRound: return "turn round";
        case NavigationState::KArrived: return "arrived";
        case NavigationState::KDeparture: return "departure";
        }
    return "unknown";
    }

/** The text on one line: line breaks become "; ". */
std::string OneLine(const String& aText)
    {
    std::string text = Utf8(aText);
    for (size_t at; (at = text.find('\n')) != std::string::npos;)
        text.replace(at, 1, "; ");
    return text;
    }

/**
Drives the route in use at 36 km/h, a fix every second, and prints each change of the navigator's
state and each new turn ahead with what the navigator would say. Whether it arrived.
*/
bool Drive(Framework& aFramework, const Route& aRoute)
    {
    NavigationState state = NavigationState::KNoPosition;
    int32_t turn = -2;
    const double step = 10;
    int fixes = 0;
    for (double along = 0, time = 0;; along += step, time += 1)
        {
        const bool last = along >= aRoute.Distance();
        if (last)
            along = aRoute.Distance();
        if (const Result result = aFramework.Navigate(FixAlong(aFramework, aRoute, time, along)))
            {
            HalvorineExamples::Fail(KProgram, "cannot navigate", result);
            return false;
            }
        fixes++;
        const NavigatorTurn& first = aFramework.FirstTurn();
        if (aFramework.NavigationState() != state || first.index != turn)
            {
            state = aFramework.NavigationState();
            turn = first.index;
            std::printf("  %3.0f s, %4.0f m: %s; %s\n", time, along, StateName(state), OneLine(aFramework.VoiceInstruction()).c_str());
            }
        if (last)
            break;
        }
    std::printf("%d fixes followed, %s\n", fixes, state == NavigationState::KArrived ? "arrived" : "not arrived");
    return state == NavigationState::KArrived;
    }

/**
Writes the picture and the GPX, both whole or neither: each is written beside its name, and only
when both are there do they take their names. Whether they did, after saying which file could not
be written and why.
*/
bool WriteOutputs(const Options& aOptions, const BitmapView& aPicture, const std::string& aGpx)
    {
    const std::string* file = &aOptions.png;
    try
        {
        FileReplacement png(aOptions.png);
            {
            FileOutputStream stream(png.TemporaryName());
            if (const Result result = aPicture.WritePng(stream, false))
                throw Result(result);
            stream.Close();
            }
        file = &aOptions.gpx;
        FileReplacement route(aOptions.gpx);
            {
            FileOutputStream stream(route.TemporaryName());
            stream.Write(reinterpret_cast<const uint8_t*>(aGpx.data()), unsigned(aGpx.size()));
            stream.Close();
            }
        file = &aOptions.png;
        png.Commit();
        file = &aOptions.gpx;
        route.Commit();
        return true;
        }
    catch (...)
        {
        const std::string what = file == &aOptions.png ? "the route's picture" : "the route as GPX";
        HalvorineExamples::FailOnOutput(KProgram, "cannot write " + what + " to " + *file, *file, CurrentExceptionResult());
        return false;
        }
    }

int Run(const Options& aOptions)
    {
    const std::unique_ptr<Framework> framework =
        HalvorineExamples::NewFramework(KProgram, aOptions.map, aOptions.font, aOptions.styleSheets, {}, aOptions.width, aOptions.height);
    if (!framework)
        return 1;
    std::printf("%s: %s\n", Utf8(framework->DataSetName()).c_str(), Utf8(framework->Copyright()).c_str());

    // Search: the two streets.
    const std::optional<Point2<double>> from = FindStreet(*framework, aOptions.from);
    const std::optional<Point2<double>> to = FindStreet(*framework, aOptions.to);
    if (!from || !to)
        return 1;

    // Reverse geocoding: the address of a point.
    Address address;
    if (const Result result = framework->GetAddress(address, aOptions.address.x, aOptions.address.y, CoordType::KDegrees, true))
        return HalvorineExamples::Fail(KProgram, "cannot tell the address of " + Degrees(aOptions.address), result);
    const std::string told = Utf8(address.ToString(true, nullptr));
    if (told.empty())
        std::printf("No address was found at %s\n", Degrees(aOptions.address).c_str());
    else
        std::printf("The address at %s: %s\n", Degrees(aOptions.address).c_str(), told.c_str());

    // Routing: by car, from the first street to the second.
    const double points[] = { from->x, from->y, to->x, to->y };
    CoordSet coords;
    coords.x = points;
    coords.y = points + 1;
    coords.count = 2;
    Result result = KErrorNone;
    const RouteProfile car(RouteProfileType::KCar);
    std::shared_ptr<Route> route = framework->CreateRoute(result, car, coords, CoordType::KMap);
    if (!route)
        return HalvorineExamples::Fail(KProgram, "cannot route from " + aOptions.from + " to " + aOptions.to, result);
    // A route that ends where it starts travels nowhere: it has no segments to show or follow, and
    // its time of 0 is an empty text.
    const bool nowhere = route->Segments().empty();
    if (nowhere)
        std::printf("\nThe route by car from %s to %s has length 0 and takes no time: it ends where it starts, at %s\n", aOptions.from.c_str(),
                    aOptions.to.c_str(), Degrees(framework->ConvertPoint(result, *from, CoordType::KMap, CoordType::KDegrees)).c_str());
    else
        {
        std::printf("\nThe route by car from %s to %s: %s, %s, %zu route segments\n", aOptions.from.c_str(), aOptions.to.c_str(),
                    Utf8(framework->DistanceToString(route->Distance(), false)).c_str(), Utf8(framework->TimeToString(route->Time())).c_str(),
                    route->Segments().size());
        std::printf("%s\n", Utf8(framework->RouteInstructions(*route)).c_str());
        }

    // The route over the map, with the map's copyright line, and the route as GPX; a route of
    // length 0 gives the map at its point, at the largest scale a route is shown at.
    constexpr int KMinScale = 2000;
    if (nowhere)
        {
        if (!(result = framework->SetViewCenter(from->x, from->y, CoordType::KMap)))
            result = framework->SetScaleDenominatorInView(KMinScale);
        }
    else if (!(result = framework->UseRoute(route)))
        result = framework->SetViewToRoute(40, KMinScale);
    if (result || (result = framework->SetCopyrightNotice()))
        return HalvorineExamples::Fail(KProgram, "cannot show the route", result);
    framework->DrawNoticesAutomatically(true);
    const BitmapView* picture = framework->MapBitmap(result);
    if (!picture)
        return HalvorineExamples::FailOnFile(KProgram, "cannot draw the map " + aOptions.map, aOptions.map, result);
    std::string gpx;
    if ((result = framework->WriteRouteAsXmlString(*route, gpx, FileType::KGpxFile)))
        return HalvorineExamples::Fail(KProgram, "cannot make the GPX of the route", result);
    if (!WriteOutputs(aOptions, *picture, gpx))
        return 1;
    // The scale at the centre, as draw_map reports it and the legend shows it.
    std::printf("The route drawn into %s, %d x %d pixels at 1 : %.0f at the centre\n", aOptions.png.c_str(), aOptions.width, aOptions.height,
                framework->ScaleDenominatorInView());
    std::printf("The route written as GPX to %s\n", aOptions.gpx.c_str());

    // Navigation: the route followed fix by fix.
    if (nowhere)
        {
        std::printf("\nNothing to follow: the route ends where it starts\n");
        return 0;
        }
    std::printf("\nFollowing the route:\n");
    framework->SetFollowMode(0);
    return Drive(*framework, *route) ? 0 : 1;
    }

} // namespace

int main(int argc, char** argv)
    {
    // Line by line, so that what is printed and what goes wrong come in order.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (HalvorineExamples::AsksForHelp(argc, argv))
        {
        Help();
        return 0;
        }
    const std::optional<Options> options = ParseOptions(argc, argv);
    if (!options)
        return 2;
    return Run(*options);
    }
