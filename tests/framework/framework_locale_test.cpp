// Locale, units and text through the framework: the language of labels, distances and times in
// words, letter case and abbreviations, and style-sheet variables.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/framework_map_support.h"
#include "framework/operations_test_support.h"
#include "graphics/text/engine.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

// Each real change of locale counts as one style change for the observer, while setting the locale
// it already has counts for nothing: "de" twice gives 1, null then null and "" gives 2, and
// "fr-FR" gives 3.
TEST(FrameworkLocale, TheLocaleNamesTheLabelsLanguage)
    {
    OpsFramework framework;
    auto observer = std::make_shared<CountingObserver>();
    framework.AddObserver(observer);
    const uint64_t count = framework.ChangeCount();
    // Draws once first, so that the later check that nothing is redrawn rests only on the locale
    // change and not on a picture that was never drawn.
    EXPECT_TRUE(Redrawn(framework));

    framework.SetLocale("de");
    EXPECT_EQ(framework.Locale(), "de");
    EXPECT_EQ(framework.Map().NameAttribute(), String("name:de"));
    EXPECT_EQ(framework.Map().Language(), String("de"));
    EXPECT_EQ(observer->style, 1);
    // Labels take the language at the next drawing: the picture is not marked out of date.
    EXPECT_EQ(framework.ChangeCount(), count);
    EXPECT_FALSE(Redrawn(framework));
    framework.SetLocale("de");
    EXPECT_EQ(observer->style, 1);

    // A null locale leaves it empty and the name attribute empty too, so labels no longer pick a
    // language-specific attribute.
    framework.SetLocale(nullptr);
    EXPECT_EQ(framework.Locale(), "");
    EXPECT_EQ(framework.Map().NameAttribute(), String());
    EXPECT_EQ(observer->style, 2);
    framework.SetLocale(nullptr);
    // Null and an empty string both leave the locale empty, so after the clear above neither is a
    // change and the style count stays at 2.
    framework.SetLocale("");
    EXPECT_EQ(observer->style, 2);

    // The navigator, when there is one, speaks the locale and the units.
    CNavigator& navigator = framework.MakeNavigator();
    // The locale set after the navigator exists reaches it. The units change reaches it too, yet
    // neither moves the change count, and only the locale change adds to the style count.
    framework.SetLocale("fr-FR");
    EXPECT_EQ(navigator.Locale(), "fr-FR");
    framework.SetMetricUnits(false);
    EXPECT_FALSE(framework.MetricUnits());
    EXPECT_FALSE(navigator.MetricUnits());
    EXPECT_EQ(framework.ChangeCount(), count);
    EXPECT_EQ(observer->style, 3);
    }

TEST(FrameworkLocale, DistancesAndTimesInWords)
    {
    OpsFramework framework;
    struct TCase
        {
        const char* locale;
        bool metric;
        double metres;
        bool abbreviate;
        const char* text;
        };
    // The locale chooses words and the decimal sign, and the units choose the scale. For example,
    // 400 m without metric units is 400 / 0.9144 = 437.4 yd, shown as 437. 1609.344 m is exactly
    // one mile, 0.4 m abbreviated rounds down to "0 m", and an empty locale still gives English
    // words.
    const TCase distances[] = {
        { "en", true, 1, false, "1 metre" },
        { "en", true, 0.4, true, "0 m" },
        { "en", true, 1500, false, "1.5 kilometres" },
        { "en", true, 12345, true, "12 km" },
        { "en-GB", false, 400, true, "437 yd" },
        { "en", false, 1609.344, false, "1 mile" },
        { "", false, 16093.44, true, "10 mi" },
        { "de", true, 1500, false, "1,5 km" },
        { "sv", true, 2, false, "2 meter" },
        { "pt-BR", false, 3218.688, false, "2 milhas" },
    };
    // Locale and units stay set on the framework between calls, so each case sets both before
    // formatting.
    for (const TCase& c: distances)
        {
        framework.SetLocale(c.locale);
        framework.SetMetricUnits(c.metric);
        EXPECT_EQ(framework.DistanceToString(c.metres, c.abbreviate), String(c.text)) << c.locale << " " << c.metres;
        }

    // Times ignore the units.
    struct TTime
        {
        const char* locale;
        double seconds;
        const char* text;
        };
    // 0 s gives an empty string. 3725 s is 1 h 2 min 5 s, but the seconds are dropped once there
    // are hours. 45.9 s shows as 45, so the fraction is cut, not rounded.
    const TTime times[] = {
        { "en", 0, "" },
        { "en", 7200, "2 hours 0 minutes" },
        { "en", 3725, "1 hour 2 minutes" },
        { "en", 200, "3 minutes 20 seconds" },
        { "de", 61, "1 Minute 1 Sekunde" },
        { "es", 45.9, "45 segundos" },
    };
    // Imperial units are set for every time case, so the expected texts show that units do not
    // change how times are written.
    framework.SetMetricUnits(false);
    for (const TTime& t: times)
        {
        framework.SetLocale(t.locale);
        EXPECT_EQ(framework.TimeToString(t.seconds), String(t.text)) << t.locale << " " << t.seconds;
        }

    // Appended to what the text holds.
    framework.SetLocale("en");
    framework.SetMetricUnits(true);
    String text("In ");
    // The append calls add to the end of the text that is passed in and keep its "In " start. 90 s
    // becomes "1 minute 30 seconds".
    framework.AppendDistance(text, 250, false);
    text.Append(String(", about "));
    framework.AppendTime(text, 90);
    EXPECT_EQ(text, String("In 250 metres, about 1 minute 30 seconds"));
    }

TEST(FrameworkLocale, CaseAbbreviationsAndVariables)
    {
    OpsFramework framework;
    String text("rue de la paix");
    // Title case through the framework must match String::SetCase given the engine's list of
    // letter-case words, so the framework uses that list.
    framework.SetCase(text, LetterCase::KTitle);
    const String titled = text;
    text = String("rue de la paix");
    text.SetCase(LetterCase::KTitle, &framework.Engine()->LetterCaseWords());
    EXPECT_EQ(titled, text);
    framework.SetCase(text, LetterCase::KUpper);
    EXPECT_EQ(text, String("RUE DE LA PAIX"));

    // An abbreviation added straight to the engine with KAnywhere is used by AbbreviatePlacename.
    framework.Engine()->AddAbbreviation(String("Street"), String("St"), AbbreviationType::KAnywhere);
    String street("High Street");
    framework.AbbreviatePlacename(street);
    EXPECT_EQ(street, String("High St"));

    auto observer = std::make_shared<CountingObserver>();
    framework.AddObserver(observer);
    uint64_t count = framework.ChangeCount();
    // The integer 2 is stored as the text "2" and counts as a change. Setting the text "2" again
    // changes nothing, and setting an empty value removes the variable, which counts as the second
    // style change.
    framework.SetStyleSheetVariable(String("lanes"), 2);
    EXPECT_EQ(framework.StyleSheetVariables().at(String("lanes")), String("2"));
    EXPECT_GT(framework.ChangeCount(), count);
    EXPECT_EQ(observer->style, 1);
    count = framework.ChangeCount();
    framework.SetStyleSheetVariable(String("lanes"), String("2"));
    EXPECT_EQ(framework.ChangeCount(), count);
    EXPECT_EQ(observer->style, 1);
    framework.SetStyleSheetVariable(String("lanes"), String());
    EXPECT_EQ(framework.StyleSheetVariables().count(String("lanes")), 0u);
    EXPECT_EQ(observer->style, 2);
    }
