/*
 * Checks the wording of turn instructions: which phrase table a locale picks, and how
 * CTurnInstructionBuilder writes distances, times, speeds, road names and whole turn, departure
 * and road instructions into one text. The helpers Distance, Time and Built each make a new
 * builder with a null first argument, call its append methods, and read the text back as UTF-8.
 * Because each helper starts from a new builder, each expectation sees only what its own calls
 * wrote. Most tests are tables of input and expected text, and each failure is tagged with the
 * input that caused it.
 */
#include "routing/turn_instructions.h"

#include "routing/navigator_turn.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace HalvorineCore;
using namespace HalvorineCore::Router;

namespace {

// Writes one distance with a new builder; the rounding step is set before appending so that it
// affects the text.
std::string Distance(double aMetres, const char* aLocale = "en", bool aMetric = true, bool aAbbreviate = false, int aStep = 1)
    {
    CTurnInstructionBuilder builder(nullptr, aLocale, aMetric, aAbbreviate);
    builder.SetRoundingStep(aStep);
    builder.AppendDistance(aMetres);
    return builder.Text().CreateUtf8String();
    }

// Times are always written metric and unabbreviated here; only the locale varies.
std::string Time(double aSeconds, const char* aLocale = "en")
    {
    CTurnInstructionBuilder builder(nullptr, aLocale, true, false);
    builder.AppendTime(aSeconds);
    return builder.Text().CreateUtf8String();
    }

} // namespace

// Only the first two characters count, and case matters: "de_AT" and "pt-BR" find their tables,
// while "DE", "d", "it", an empty locale and a null locale all fall back to English, which "EN"
// also reaches that way.
TEST(TurnInstructions, TheLocaleChoosesTheLanguageByItsFirstTwoCharacters)
    {
    struct Case { const char* locale; const char* hours; };
    const Case cases[] =
        {
        { "sv_SE", "timmar" }, { "sv", "timmar" }, { "de_AT", "Stunden" }, { "fr", "heures" }, { "es_MX", "horas" },
        { "pt-BR", "horas" }, { "en_GB", "hours" }, { "EN", "hours" }, { "DE", "hours" }, { "", "hours" }, { nullptr, "hours" },
        { "d", "hours" }, { "it", "hours" }
        };
    for (const Case& c: cases)
        EXPECT_STREQ(TurnInstructions(c.locale)[33], c.hours) << (c.locale ? c.locale : "null");
    EXPECT_STREQ(TurnInstructions("pt")[42], "và");
    // The last index checks that the German table is filled up to the full phrase count.
    EXPECT_STREQ(TurnInstructions("de")[KTurnPhraseCount - 1], "nehmen Sie die Fähre");
    }

TEST(CTurnInstructionBuilder, WritesMetricDistances)
    {
    struct Case { double metres; const char* text; };
    // Whole metres are used up to 999.4, while 999.6 rounds to 1000 and becomes kilometres; tenths
    // of a kilometre are used below 10 km (1049 gives 1, 1050 gives 1.1), and whole kilometres
    // from 9950 on; -4.5 rounds away from zero.
    const Case cases[] =
        {
        { 0, "0 metres" }, { 0.4, "0 metres" }, { 0.5, "1 metre" }, { 1, "1 metre" }, { 999.4, "999 metres" },
        { 999.6, "1 kilometre" }, { 1000, "1 kilometre" }, { 1049, "1 kilometre" }, { 1050, "1.1 kilometres" },
        { 1234, "1.2 kilometres" }, { 1950, "2 kilometres" }, { 9949, "9.9 kilometres" }, { 9950, "10 kilometres" },
        { 10499, "10 kilometres" }, { 10500, "11 kilometres" }, { 123456, "123 kilometres" }, { -4.5, "-5 metres" }
        };
    for (const Case& c: cases)
        EXPECT_EQ(Distance(c.metres), c.text) << c.metres;
    }

TEST(CTurnInstructionBuilder, WritesImperialDistances)
    {
    struct Case { double metres; const char* text; };
    // Yards are used up to a quarter mile: 402 m is 439.6 yd, which gives 440. 403 m is 440.7 yd
    // and switches to tenths of a mile, giving 0.3. From 10 miles on, whole miles are used: 17000
    // m is 10.56 mi, which gives 11.
    const Case cases[] =
        {
        { 0.9144, "1 yard" }, { 100, "109 yards" }, { 402, "440 yards" }, { 403, "0.3 miles" }, { 1609.344, "1 mile" },
        { 2414, "1.5 miles" }, { 3218.688, "2 miles" }, { 16000, "9.9 miles" }, { 16093.44, "10 miles" }, { 17000, "11 miles" }
        };
    for (const Case& c: cases)
        EXPECT_EQ(Distance(c.metres, "en", false), c.text) << c.metres;
    }

TEST(CTurnInstructionBuilder, WritesEachLanguagesWordsAndAbbreviatedUnitsInAll)
    {
    struct Case { double metres; const char* locale; bool metric; bool abbreviate; const char* text; };
    // Languages other than English use a decimal comma, and some language and unit pairs write the
    // abbreviation even when abbreviate is false, as with German metric and Swedish kilometres;
    // French and Spanish keep the English imperial words.
    const Case cases[] =
        {
        { 1500, "de", true, false, "1,5 km" }, { 1, "de", true, false, "1 m" }, { 1000, "sv", true, false, "1 km" },
        { 2, "sv", true, false, "2 meter" }, { 1609.344, "de", false, false, "1 Meile" }, { 17000, "de", false, false, "11 Meilen" },
        { 1, "de", false, false, "1 Elle" }, { 5000, "sv", false, false, "3,1 engelska mil" }, { 2414, "pt", false, false, "1,5 milhas" },
        { 1609.344, "fr", false, false, "1 mile" }, { 50, "es", false, false, "55 yards" },
        { 250, "en", true, true, "250 m" }, { 1, "en", true, true, "1 m" }, { 1000, "en", true, true, "1 km" },
        { 1234, "de", true, true, "1,2 km" }, { 100, "en", false, true, "109 yd" }, { 5000, "en", false, true, "3.1 mi" },
        { 17000, "sv", false, true, "11 mi" }, { 1609.344, "en", false, true, "1 mi" }
        };
    for (const Case& c: cases)
        EXPECT_EQ(Distance(c.metres, c.locale, c.metric, c.abbreviate), c.text) << c.metres << " " << c.locale;
    }

TEST(CTurnInstructionBuilder, RoundsShortDistancesToItsStep)
    {
    struct Case { int step; double metres; bool metric; const char* text; };
    // A distance is rounded to the nearest multiple of the step only when it is at least the step:
    // 449 at step 100 gives 400, 40 at step 25 gives 50, but 40 at step 100 stays 40. A rounded
    // 960 reaches 1000 and turns into kilometres, while 1234 is already in kilometres and is not
    // changed by the step.
    const Case cases[] =
        {
        { 100, 449, true, "400 metres" }, { 100, 450, true, "500 metres" }, { 100, 40, true, "40 metres" }, { 100, 4, true, "4 metres" },
        { 25, 40, true, "50 metres" }, { 10, 4, true, "4 metres" }, { 10, 3, true, "3 metres" }, { 5, 2, true, "2 metres" },
        { 100, 949, true, "900 metres" }, { 100, 960, true, "1 kilometre" }, { 100, 1234, true, "1.2 kilometres" }, { 50, 200, false, "200 yards" }
        };
    for (const Case& c: cases)
        EXPECT_EQ(Distance(c.metres, "en", c.metric, false, c.step), c.text) << c.step << " " << c.metres;
    CTurnInstructionBuilder builder(nullptr, "en", true, false);
    // A builder whose step was never set rounds to the whole unit.
    EXPECT_EQ(builder.RoundingStep(), 1);
    }

TEST(CTurnInstructionBuilder, WritesTimes)
    {
    struct Case { double seconds; const char* text; };
    // Anything under one second, including negative times, writes nothing. Below 5 minutes,
    // minutes and seconds are both shown. From 5 minutes the time is rounded to whole minutes: 329
    // gives 5 and 330 gives 6. Hours always carry a minutes part: 3599 s rounds to 60 minutes,
    // which is written as 1 hour 0 minutes.
    const Case cases[] =
        {
        { 0, "" }, { 0.9, "" }, { 1, "1 second" }, { 45, "45 seconds" }, { 60, "1 minute" }, { 61, "1 minute 1 second" },
        { 90.7, "1 minute 30 seconds" }, { 299, "4 minutes 59 seconds" }, { 300, "5 minutes" }, { 329, "5 minutes" },
        { 330, "6 minutes" }, { 3599, "1 hour 0 minutes" }, { 3600, "1 hour 0 minutes" }, { 3629, "1 hour 0 minutes" },
        { 3630, "1 hour 1 minute" }, { 7199, "2 hours 0 minutes" }, { 7200, "2 hours 0 minutes" }, { 90061, "25 hours 1 minute" },
        { -30, "" }
        };
    for (const Case& c: cases)
        EXPECT_EQ(Time(c.seconds), c.text) << c.seconds;
    EXPECT_EQ(Time(61, "de"), "1 Minute 1 Sekunde");
    EXPECT_EQ(Time(7322, "sv"), "2 timmar 2 minuter");
    EXPECT_EQ(Time(3, "fr"), "3 secondes");
    EXPECT_EQ(Time(3600, "es"), "1 hora 0 minutos");
    EXPECT_EQ(Time(121, "pt"), "2 minutos 1 segundo");
    }

// Appends join with no separator, so the caller must supply any spacing.
TEST(CTurnInstructionBuilder, AppendsToWhatItHolds)
    {
    CTurnInstructionBuilder builder(nullptr, "en", true, false);
    builder.AppendDistance(1234);
    builder.AppendTime(61);
    EXPECT_EQ(builder.Text().CreateUtf8String(), "1.2 kilometres1 minute 1 second");
    }

// Every NaN, infinite or huge value must still produce some text for both unit systems; the exact
// words are checked only for 1e300, whose kilometre count stops at the largest 32-bit signed
// integer.
TEST(CTurnInstructionBuilder, NumbersBeyondRangeAreWrittenWithoutFault)
    {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double huge = 1e300;
    for (double value: { nan, huge, -huge, std::numeric_limits<double>::infinity() })
        for (bool metric: { true, false })
            {
            CTurnInstructionBuilder builder(nullptr, "en", metric, true);
            builder.AppendDistance(value);
            builder.AppendTime(value);
            const std::string text = builder.Text().CreateUtf8String();
            EXPECT_FALSE(text.empty()) << value;
            }
    EXPECT_EQ(Distance(huge), "2147483647 kilometres");
    }

namespace {

// Builds a road of the given type, setting the one-way and toll fields only when they are asked
// for.
FeatureInfo Road(unsigned aType, bool aOneWay = false, bool aToll = false)
    {
    FeatureInfo info{FeatureType(aType)};
    if (aOneWay)
        info.SetField(FeatureInfo::KOneWay, 1);
    if (aToll)
        info.SetField(FeatureInfo::KToll, 1);
    return info;
    }

// The access flags are the only part of the vehicle that the instructions read in these tests.
VehicleType Vehicle(uint32_t aAccessFlags)
    {
    VehicleType vehicle;
    vehicle.accessFlags = aAccessFlags;
    return vehicle;
    }

const VehicleType KCar = Vehicle(0x24000000);
const VehicleType KCyclist = Vehicle(0x14000000);
const VehicleType KWalker = Vehicle(0x08000000);

// Runs the given appends on a builder made for this vehicle, locale and unit system, and returns
// the text it holds.
template<class F> std::string Built(F aAppend, const VehicleType& aVehicle = KCar, const char* aLocale = "en", bool aMetric = true)
    {
    CTurnInstructionBuilder builder(nullptr, aLocale, aMetric, false, aVehicle);
    aAppend(builder);
    return builder.Text().CreateUtf8String();
    }

} // namespace

TEST(CTurnInstructionBuilder, WritesSpeedsAndWhatComesAfter)
    {
    // Speed is distance over time: 100 m in 40 s is 2.5 m/s, or 9.0 km/h, shown with one decimal,
    // while 10 m/s is 36 km/h, shown whole. A zero time writes nothing rather than dividing by
    // zero.
    EXPECT_EQ(Built([](auto& b) { b.AppendSpeed(100, 40); }), "9.0 km/h");
    EXPECT_EQ(Built([](auto& b) { b.AppendSpeed(1000, 100); }), "36 km/h");
    EXPECT_EQ(Built([](auto& b) { b.AppendSpeed(1609.344, 3600); }, KCar, "en", false), "1.0 mph");
    EXPECT_EQ(Built([](auto& b) { b.AppendSpeed(100, 0); }), "");
    EXPECT_EQ(Built([](auto& b) { b.AppendAfterDistanceAndTime(1050, 61); }), "after 1.1 kilometres (1 minute 1 second)");
    // With no distance, only the bracketed time is written, keeping its leading space; with no
    // time, the brackets are left out.
    EXPECT_EQ(Built([](auto& b) { b.AppendAfterDistanceAndTime(0, 45); }), " (45 seconds)");
    EXPECT_EQ(Built([](auto& b) { b.AppendAfterDistanceAndTime(20, 0); }), "after 20 metres");
    }

TEST(CTurnInstructionBuilder, NamesRoadsWithTheNumbersOfMainRoads)
    {
    const String name("High Street");
    const String ref("A1");
    const String none;
    struct Case { unsigned type; const String& name; const String& ref; const char* text; };
    // Road types 4 and 7 add the road number after the name, but 8 and 9 do not; a road with only
    // a number shows that number, and a road with neither name nor number writes nothing.
    const Case cases[] =
        {
        { 4, name, ref, "High Street (A1)" }, { 7, name, ref, "High Street (A1)" }, { 8, name, ref, "High Street" },
        { 9, name, ref, "High Street" }, { 4, none, ref, "A1" }, { 4, name, none, "High Street" }, { 4, none, none, "" }
        };
    for (const Case& c: cases)
        EXPECT_EQ(Built([&](auto& b) { b.AppendRoadName(Road(c.type), c.name, c.ref); }), c.text) << c.type;
    EXPECT_EQ(Built([&](auto& b) { b.AppendRoadInstruction(Road(4, false, true), name, ref, 1234, 61); }),
              "stay on High Street (A1) (toll) for 1.2 kilometres (1 minute 1 second)");
    // With no distance and no name, the road instruction shrinks to its bare verb.
    EXPECT_EQ(Built([&](auto& b) { b.AppendRoadInstruction(Road(10), none, none, 0, 0); }), "continue");
    EXPECT_EQ(Built([&](auto& b) { b.AppendRoadInstruction(Road(10), none, none, 5, 0); }, KCar, "de"), "folgen Sie der Straße für 5 m");
    }

TEST(CTurnInstructionBuilder, DepartsByTheVehiclesVerbAndTheCompass)
    {
    EXPECT_EQ(CTurnInstructionBuilder(nullptr, "en", true, false).GoPhraseIndex(), 41);
    struct Case { const VehicleType& vehicle; double direction; bool outgoing; const char* text; };
    // Directions fall into eight 45-degree sectors, each centred on a compass point, and a value
    // exactly on a boundary goes to the clockwise point: 337.5 is north but 337.4 is northwest.
    // Negative and NaN directions come out as north. An incoming departure uses the source road's
    // number.
    const Case cases[] =
        {
        { KCar, 90, true, "kör österut på Storgatan" }, { KCyclist, 0, true, "cykla norrut på Storgatan" },
        { KWalker, 337.5, true, "gå norrut på Storgatan" }, { KWalker, 337.4, true, "gå nordväst på Storgatan" },
        { KCar, -10, true, "kör norrut på Storgatan" }, { KCar, 202.5, true, "kör sydväst på Storgatan" },
        { KCar, 180, false, "kör söderut på E6" }, { KCar, std::nan(""), true, "kör norrut på Storgatan" }
        };
    for (const Case& c: cases)
        {
        NavigatorTurn turn;
        turn.outDirection = turn.inDirection = c.direction;
        turn.toName = String("Storgatan");
        turn.fromRef = String("E6");
        EXPECT_EQ(Built([&](auto& b) { b.AppendDepartInstruction(turn, c.outgoing); }, c.vehicle, "sv"), c.text) << c.direction;
        }
    NavigatorTurn unnamed;
    // With no name or number, the "on" part is left out.
    EXPECT_EQ(Built([&](auto& b) { b.AppendDepartInstruction(unnamed, true); }), "drive north");
    }

TEST(CTurnInstructionBuilder, WordsTurnsFerriesRoundaboutsAndMotorwayExits)
    {
    struct Case
        {
        const char* what;
        const VehicleType& vehicle;
        int32_t turnType;
        int32_t roundaboutState;
        int32_t exitNumber;
        FeatureInfo from;
        FeatureInfo to;
        bool turnOffMajorRoad;
        const char* junctionRef;
        const char* junctionName;
        const char* toName;
        const char* destination;
        const char* text;
        };
    // Each case sets only the turn fields that its wording depends on; the roundabout and motorway
    // cases show that the vehicle, the road types and whether the turn leaves a major road all
    // change the phrase chosen.
    const Case cases[] =
        {
        { "right onto a new road", KCar, 3, 0, 0, Road(10), Road(10), false, "", "", "Mill Lane", "", "turn right on to Mill Lane" },
        { "bend on the same road", KCar, 2, 0, 0, Road(10), Road(10), false, "", "", "High Street", "", "turn slightly right" },
        { "ferry", KCar, 3, 0, 0, Road(10), Road(14), false, "", "", "Ferry", "Oslo", "take the ferry to Oslo" },
        { "roundabout entry", KCar, 3, 1, 2, Road(10), Road(10), false, "", "", "", "", "enter the roundabout and take the second exit" },
        { "roundabout far exit", KCar, 3, 1, 7, Road(10), Road(10), false, "", "", "", "", "enter the roundabout and take exit number 7" },
        { "roundabout by bike", KCyclist, 3, 1, 7, Road(10), Road(10), false, "", "", "", "", "turn right" },
        { "round the roundabout", KCar, 1, 2, 3, Road(10), Road(10), false, "", "", "", "", "take the third exit" },
        { "leaving the roundabout", KCar, 2, 3, 0, Road(10), Road(10), false, "", "", "", "", "take the next exit" },
        { "motorway exit at a junction", KCar, 2, 0, 0, Road(0, true), Road(1, true), true, "12", "Airport", "", "",
          "exit at junction 12, Airport" },
        { "motorway exit without a name", KCar, 8, 0, 0, Road(0, true), Road(1, true), true, "", "", "", "Leeds", "take the exit to Leeds" },
        { "two-way trunk road", KCar, 2, 0, 0, Road(2), Road(5), true, "12", "", "", "", "turn slightly right" },
        { "right off a motorway", KCar, 3, 0, 0, Road(0, true), Road(5, true), true, "12", "", "", "", "turn right 12" },
        { "turn around", KCar, 5, 0, 0, Road(10), Road(10), false, "", "", "", "", "turn around where possible" }
        };
    for (const Case& c: cases)
        {
        NavigatorTurn turn;
        turn.turnType = c.turnType;
        turn.roundaboutState = c.roundaboutState;
        turn.exitNumber = c.exitNumber;
        turn.fromRouteInfo = c.from;
        turn.toRouteInfo = c.to;
        turn.turnOffMajorRoad = c.turnOffMajorRoad;
        turn.junctionRef = String(c.junctionRef);
        turn.junctionName = String(c.junctionName);
        turn.fromName = String("High Street");
        // An empty name means the turn stays on the same road, so the target takes the source's
        // name. This lets the bend and roundabout cases be worded without "on to".
        turn.toName = String(c.toName[0] ? c.toName : "High Street");
        if (!c.toName[0])
            turn.toName = turn.fromName;
        turn.destination = String(c.destination);
        EXPECT_EQ(Built([&](auto& b) { b.AppendTurnInstruction(turn); }, c.vehicle), c.text) << c.what;
        }
    }
