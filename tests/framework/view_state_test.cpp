/*
 * Tests the XML form of ViewState and its PerspectiveParam camera. ToXml writes every field as an
 * attribute; ReadFromXml and the constructors taking text read them back; equality and ordering
 * compare field by field. A read starts from the defaults, takes numbers as the C library does,
 * and accepts only the expected root element. On failure ReadFromXml returns an error and leaves
 * the value untouched, while the constructors throw that Result. Unusual builds a state with every
 * field away from its default, so a read that lost or reset a field shows up as a difference.
 */
#include "framework/view_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

using namespace HalvorineCore;

namespace {

// Used both as a value to write and as the expected result of numbers that overflow when read.
constexpr double KInfinity = std::numeric_limits<double>::infinity();

/** A view state with every field away from its default. */
ViewState Unusual()
    {
    ViewState state;
    state.width = 801;
    // 16384 is the largest height accepted; the failure cases reject 16385.
    state.height = 16384;
    state.viewCenter = Point2<double>(-0.1, 51.477928333333333);
    state.scaleDenominator = 25000.5;
    // This is the double just below 360, and position.y below is the one just above -180, so only
    // a writer that keeps full precision gives them back unchanged.
    state.rotation = 359.99999999999994;
    state.perspective = true;
    PerspectiveParam& p = state.perspectiveParam;
    p.position = Point2<double>(1e-300, -179.99999999999997);
    p.autoPosition = false;
    p.height = 1234.5678;
    p.azimuth = -45;
    p.autoAzimuth = false;
    p.declination = 89.5;
    // The smallest subnormal and the largest finite double, the two ends of what the text form
    // must carry.
    p.rotation = 4.9406564584124654e-324;
    p.fieldOfView = 1.7976931348623157e308;
    return state;
    }

// Wraps attributes in a self-closed camera element, the root PerspectiveParam::ReadFromXml
// expects.
std::string PerspectiveXml(const std::string& aAttributes)
    {
    return "<HalvorinePerspectiveParam " + aAttributes + "/>";
    }

// Wraps attributes and optional child content in the root element that ViewState::ReadFromXml
// expects.
std::string ViewStateXml(const std::string& aAttributes, const std::string& aContent = "")
    {
    return "<HalvorineViewState " + aAttributes + ">" + aContent + "</HalvorineViewState>";
    }

} // namespace

TEST(ViewState, TheDefaultsAreWrittenOnOneLine)
    {
    // The defaults are 256 by 256 pixels, declination 30, field of view 22.5 and both auto flags
    // true, with no whitespace between the elements.
    EXPECT_EQ(ViewState().ToXml(),
              "<HalvorineViewState width_in_pixels='256' height_in_pixels='256' view_center_degrees='0,0' scale_denominator='0' "
              "rotation_degrees='0' perspective='false'>"
              "<HalvorinePerspectiveParam position_degrees='0,0' auto_position='true' height_meters='0' azimuth_degrees='0' "
              "auto_azimuth='true' declination_degrees='30' rotation_degrees='0' field_of_view_degrees='22.5'/>"
              "</HalvorineViewState>");
    PerspectiveParam param;
    // 0.1 is written with 17 significant digits, enough for the same double to be read back.
    param.height = 0.1;
    param.autoAzimuth = false;
    EXPECT_EQ(param.ToXml(),
              "<HalvorinePerspectiveParam position_degrees='0,0' auto_position='true' height_meters='0.10000000000000001' "
              "azimuth_degrees='0' auto_azimuth='false' declination_degrees='30' rotation_degrees='0' field_of_view_degrees='22.5'/>");
    }

TEST(ViewState, EveryFieldSurvivesARoundTrip)
    {
    const ViewState state = Unusual();
    ViewState read;
    // The XML is printed on failure so the broken attribute can be seen.
    ASSERT_EQ(read.ReadFromXml(state.ToXml().c_str()), KErrorNone) << state.ToXml();
    EXPECT_EQ(read, state);
    // The height above all, which a reader of height_in_meters alone would lose.
    EXPECT_EQ(read.perspectiveParam.height, 1234.5678);
    // The constructor from text must read exactly what ReadFromXml reads.
    EXPECT_EQ(ViewState(state.ToXml().c_str()), state);

    PerspectiveParam param = state.perspectiveParam;
    // Infinities must survive writing and reading when the camera element stands alone.
    param.height = -KInfinity;
    param.azimuth = KInfinity;
    EXPECT_EQ(PerspectiveParam(param.ToXml().c_str()), param);
    }

TEST(ViewState, ReadsNumbersAsTheCLibraryDoesWhateverTheirForm)
    {
    struct Case
        {
        const char* value;
        double expected;
        };
    // Each value is read into declination_degrees. Leading whitespace and one sign are allowed and
    // trailing text is ignored. Text with no number reads as 0 with no error, and an exponent with
    // no digits, as in "1e", is dropped. Overflow gives an infinity of the same sign and underflow
    // gives 0, while the smallest subnormal is kept.
    const Case cases[] =
        {
        { "12.5", 12.5 },
        { " \t+12.5", 12.5 },
        { "-0.25e2", -25 },
        { "12.5 degrees", 12.5 },
        { "1e", 1 },
        { ".5", 0.5 },
        { "abc", 0 },
        { "", 0 },
        { "+-3", 0 },
        { "inf", KInfinity },
        { "-Infinity", -KInfinity },
        { "1e400", KInfinity },
        { "-123456789012345678901234567890e290", -KInfinity },
        { "1e-400", 0 },
        { "0.000000000000000000000000000001e-300", 0 },
        { "4.9406564584124654e-324", 4.9406564584124654e-324 },
        };
    for (const Case& c: cases)
        {
        PerspectiveParam param;
        ASSERT_EQ(param.ReadFromXml(PerspectiveXml(std::string("declination_degrees='") + c.value + "'").c_str()), KErrorNone) << c.value;
        EXPECT_EQ(param.declination, c.expected) << c.value;
        }

    PerspectiveParam param;
    // Whitespace, even a newline, may come before either number of a pair, and "nan" reads as a
    // NaN.
    ASSERT_EQ(param.ReadFromXml(PerspectiveXml("rotation_degrees='nan' position_degrees=' 1.5,\n-2'").c_str()), KErrorNone);
    EXPECT_TRUE(std::isnan(param.rotation));
    EXPECT_EQ(param.position, Point2<double>(1.5, -2));
    // An underflow keeps its sign: -1e-400 gives negative zero, which EXPECT_EQ alone cannot tell
    // from 0.
    ASSERT_EQ(param.ReadFromXml(PerspectiveXml("declination_degrees='-1e-400'").c_str()), KErrorNone);
    EXPECT_EQ(param.declination, 0);
    EXPECT_TRUE(std::signbit(param.declination));
    }

TEST(ViewState, ReadsTheHeightUnderEitherName)
    {
    PerspectiveParam param;
    ASSERT_EQ(param.ReadFromXml(PerspectiveXml("height_in_meters='250'").c_str()), KErrorNone);
    EXPECT_EQ(param.height, 250);
    ASSERT_EQ(param.ReadFromXml(PerspectiveXml("height_meters='300'").c_str()), KErrorNone);
    EXPECT_EQ(param.height, 300);
    // In document order, as every attribute.
    ASSERT_EQ(param.ReadFromXml(PerspectiveXml("height_meters='300' height_in_meters='250'").c_str()), KErrorNone);
    // When both names appear, the later attribute overwrites the earlier one.
    EXPECT_EQ(param.height, 250);
    }

TEST(ViewState, ReadsOverTheDefaultsAndIgnoresWhatItDoesNotKnow)
    {
    // Starting far from the defaults shows that the read resets every field the document does not
    // give.
    ViewState state = Unusual();
    // The unknown colour attribute, the text, the foreign element and the comment are all skipped,
    // and "True" does not count as true. Only the first camera element is read; the one nested in
    // it and the later sibling are not.
    ASSERT_EQ(state.ReadFromXml(ViewStateXml("scale_denominator='5000' colour='red' perspective='True'",
                                             "text<other declination_degrees='10'/><!-- x -->"
                                             "<HalvorinePerspectiveParam auto_position='false' field_of_view_degrees='40'>"
                                             "<HalvorinePerspectiveParam field_of_view_degrees='60'/></HalvorinePerspectiveParam>"
                                             "<HalvorinePerspectiveParam field_of_view_degrees='80'/>")
                                    .c_str()),
              0u);
    ViewState expected;
    expected.scaleDenominator = 5000;
    expected.perspectiveParam.autoPosition = false;
    expected.perspectiveParam.fieldOfView = 40;
    EXPECT_EQ(state, expected);

    // No perspective element: the camera's defaults.
    state = Unusual();
    // " 1" and "640px" read as 1 and 640, the same leniency the floating-point attributes get.
    ASSERT_EQ(state.ReadFromXml("<HalvorineViewState width_in_pixels=' 1' height_in_pixels='640px' perspective='true'/>"), KErrorNone);
    expected = ViewState();
    expected.width = 1;
    expected.height = 640;
    expected.perspective = true;
    EXPECT_EQ(state, expected);

    // Only the first element of the document counts.
    ASSERT_EQ(state.ReadFromXml("<HalvorineViewState/><HalvorinePerspectiveParam/>"), KErrorNone);
    EXPECT_EQ(state, ViewState());
    }

TEST(ViewState, AFailedReadLeavesTheValueAsItWas)
    {
    struct Case
        {
        const char* what;
        std::string xml;
        Result expected;
        };
    // The root followed by 100000 nested elements, none of them closed; the read must end in
    // KErrorCorrupt.
    const std::string deep = [] {
        std::string text = "<HalvorineViewState>";
        for (int i = 0; i < 100000; i++)
            text += "<a>";
        return text;
    }();
    // Malformed documents and malformed coordinate pairs give KErrorCorrupt. A width or height
    // that is 0, not a number, negative, above 16384 or beyond the integer range gives
    // KErrorInvalidParameter. 4294967552 is 2^32 + 256, which cut to 32 bits would become the
    // valid default 256.
    const Case cases[] =
        {
        { "another root", "<HalvorineView width_in_pixels='300'/>", KErrorCorrupt },
        { "the camera as root", PerspectiveXml(""), KErrorCorrupt },
        { "no element", "  ", KErrorCorrupt },
        { "not well formed", "<HalvorineViewState width_in_pixels='300'>", KErrorCorrupt },
        { "bad attribute", "<HalvorineViewState width_in_pixels=300/>", KErrorCorrupt },
        { "nested beyond reason", deep, KErrorCorrupt },
        { "nesting behind a quoted name", "<HalvorineViewState><a\"b>" + deep + "<c\"d>", KErrorCorrupt },
        { "one number for the centre", ViewStateXml("view_center_degrees='5'"), KErrorCorrupt },
        { "a space before the comma", ViewStateXml("view_center_degrees='5 ,6'"), KErrorCorrupt },
        { "nothing after the comma", ViewStateXml("view_center_degrees='5,'"), KErrorCorrupt },
        { "one number for the position", ViewStateXml("", PerspectiveXml("position_degrees='x,1'")), KErrorCorrupt },
        { "width 0", ViewStateXml("width_in_pixels='0'"), KErrorInvalidParameter },
        { "width not a number", ViewStateXml("width_in_pixels='wide'"), KErrorInvalidParameter },
        { "negative height", ViewStateXml("height_in_pixels='-600'"), KErrorInvalidParameter },
        { "height too large", ViewStateXml("height_in_pixels='16385'"), KErrorInvalidParameter },
        { "width beyond 64 bits", ViewStateXml("width_in_pixels='99999999999999999999999'"), KErrorInvalidParameter },
        { "width that wraps in 32 bits", ViewStateXml("width_in_pixels='4294967552'"), KErrorInvalidParameter },
        };
    for (const Case& c: cases)
        {
        // Every case checks that the failing read leaves Unusual intact and that the text
        // constructor throws the Result instead.
        ViewState state = Unusual();
        EXPECT_EQ(state.ReadFromXml(c.xml.c_str()), c.expected) << c.what;
        EXPECT_EQ(state, Unusual()) << c.what;
        EXPECT_THROW(ViewState(c.xml.c_str()), Result) << c.what;
        }

    PerspectiveParam param = Unusual().perspectiveParam;
    // A whole view-state document is not accepted by the camera, whose root must be its own
    // element.
    EXPECT_EQ(param.ReadFromXml(ViewState().ToXml().c_str()), KErrorCorrupt);
    EXPECT_EQ(param.ReadFromXml(PerspectiveXml("position_degrees='1;2'").c_str()), KErrorCorrupt);
    // Null text is an invalid parameter, not a corrupt document, for both types.
    EXPECT_EQ(param.ReadFromXml(nullptr), KErrorInvalidParameter);
    EXPECT_EQ(param, Unusual().perspectiveParam);
    ViewState state;
    EXPECT_EQ(state.ReadFromXml(nullptr), KErrorInvalidParameter);
    try
        {
        // An unterminated tag makes the constructor throw KErrorCorrupt; reaching FAIL would mean
        // nothing was thrown.
        PerspectiveParam read("<HalvorinePerspectiveParam");
        FAIL();
        }
    catch (const Result& result)
        {
        EXPECT_EQ(result, KErrorCorrupt);
        }
    }

TEST(ViewState, ComparesAndOrdersFieldByField)
    {
    const ViewState base;
    ViewState smallerFieldOfView = base;
    smallerFieldOfView.perspectiveParam.fieldOfView = 20;
    EXPECT_NE(smallerFieldOfView, base);
    // A smaller field of view orders first even though all other fields are equal.
    EXPECT_TRUE(smallerFieldOfView < base);
    EXPECT_FALSE(base < smallerFieldOfView);
    EXPECT_FALSE(base < base);

    // Each change makes a state greater, from a base with false flags (false comes first), and
    // outranks changes of every later field.
    ViewState low;
    // Both auto flags start false so that setting them to true is an increase, like every other
    // change.
    low.perspectiveParam.autoPosition = false;
    low.perspectiveParam.autoAzimuth = false;
    // The changes are listed in the order the fields are compared: width, height, centre, scale,
    // rotation, the perspective flag, then the camera's fields. Declination goes from 30 to 31 and
    // field of view from 22.5 to 23, both increases.
    const std::function<void(ViewState&)> changes[] =
        {
        [](ViewState& s) { s.width++; },
        [](ViewState& s) { s.height++; },
        [](ViewState& s) { s.viewCenter.x = 1; },
        [](ViewState& s) { s.viewCenter.y = 1; },
        [](ViewState& s) { s.scaleDenominator = 1; },
        [](ViewState& s) { s.rotation = 1; },
        [](ViewState& s) { s.perspective = true; },
        [](ViewState& s) { s.perspectiveParam.position.x = 1; },
        [](ViewState& s) { s.perspectiveParam.position.y = 1; },
        [](ViewState& s) { s.perspectiveParam.autoPosition = true; },
        [](ViewState& s) { s.perspectiveParam.height = 1; },
        [](ViewState& s) { s.perspectiveParam.azimuth = 1; },
        [](ViewState& s) { s.perspectiveParam.autoAzimuth = true; },
        [](ViewState& s) { s.perspectiveParam.declination = 31; },
        [](ViewState& s) { s.perspectiveParam.rotation = 1; },
        [](ViewState& s) { s.perspectiveParam.fieldOfView = 23; },
        };
    for (size_t i = 0; i < std::size(changes); i++)
        {
        ViewState changed = low;
        changes[i](changed);
        EXPECT_TRUE(low < changed) << i;
        EXPECT_FALSE(changed < low) << i;
        EXPECT_NE(low, changed) << i;
        // later carries every change after i at once and must still sort below changed, which
        // holds only if the comparison is lexicographic.
        ViewState later = low;
        for (size_t j = i + 1; j < std::size(changes); j++)
            changes[j](later);
        // The last field has no later fields to weigh against.
        if (i + 1 < std::size(changes))
            {
            EXPECT_TRUE(later < changed) << i;
            }
        }

    ViewState notANumber = base;
    // A NaN field makes a state unequal to itself, as == on doubles does.
    notANumber.rotation = std::nan("");
    EXPECT_NE(notANumber, notANumber);
    }
