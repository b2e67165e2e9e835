// The SVG reader: document and output sizes, view boxes, shapes, paints by id, nested documents,
// hidden containers, and what it does with malformed and hostile documents.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/result.h"
#include "graphics/icons/svg_test_support.h"
#include "support/run_tool.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

/** A document of the given attributes on its svg element and content. */
std::string Document(const std::string& attributes, const std::string& content)
    {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" " + attributes + ">" + content + "</svg>";
    }

/** The alpha of a pixel of a document drawn at the size asked for. */
int AlphaAt(const SvgOutcome& outcome, int x, int y)
    {
    return PixelAt(*outcome.bitmap, x, y).Alpha();
    }

/** A content error: the reader's 10, as the XML reader reports it, with the place. */
bool IsCorrupt(Result result)
    {
    return result >= KFirstXmlResult && (uint32_t(result) - KFirstXmlResult) >> 24 == 0 && result != KFirstXmlResult;
    }

} // namespace

TEST(SvgReader, OutputSizes)
    {
    struct Case { const char* attributes; int width; int height; int wantWidth; int wantHeight; };
    const Case cases[] =
        {
        { "", 0, 0, 64, 64 },
        { "width=\"100\" height=\"50\"", 0, 0, 100, 50 },
        { "width=\"100\" height=\"50\"", 200, 0, 200, 100 },
        { "width=\"100\" height=\"50\"", 0, 25, 50, 25 },
        { "width=\"100\" height=\"50\"", 30, 40, 30, 40 },
        { "width=\"16px\" height=\"1in\" viewBox=\"0 0 4 4\"", 0, 0, 16, 72 },
        { "viewBox=\"0 0 10 10\"", 0, 0, 64, 64 },
        };
    for (const Case& c: cases)
        {
        const SvgOutcome outcome = ReadSvg(Document(c.attributes, ""), c.width, c.height);
        ASSERT_TRUE(outcome.bitmap) << c.attributes;
        EXPECT_EQ(outcome.bitmap->Width(), c.wantWidth) << c.attributes;
        EXPECT_EQ(outcome.bitmap->Height(), c.wantHeight) << c.attributes;
        EXPECT_EQ(outcome.bitmap->Type(), K32BitColorBitmap);
        EXPECT_EQ(outcome.location.lineNumber, -1);
        }
    }

TEST(SvgReader, ContentScalesToTheOutput)
    {
    // 100 × 50 read at 200 × 0: a square at (10, 10) of 10 covers 20 ... 40.
    const SvgOutcome scaled = ReadSvg(Document("width=\"100\" height=\"50\"", "<rect x=\"10\" y=\"10\" width=\"10\" height=\"10\"/>"), 200);
    EXPECT_EQ(AlphaAt(scaled, 30, 30), 255);
    EXPECT_EQ(AlphaAt(scaled, 15, 15), 0);
    EXPECT_EQ(AlphaAt(scaled, 41, 30), 0);

    // A view box of 10 on 40 pixels scales by 4, and percentages refer to it.
    const SvgOutcome box = ReadSvg(Document("width=\"40\" height=\"40\" viewBox=\"0 0 10 10\"", "<rect width=\"50%\" height=\"25%\" fill=\"red\"/>"));
    EXPECT_EQ(AlphaAt(box, 19, 9), 255);
    EXPECT_EQ(AlphaAt(box, 21, 9), 0);
    EXPECT_EQ(AlphaAt(box, 19, 11), 0);
    EXPECT_EQ(PixelAt(*box.bitmap, 5, 5).Value(), 0xFF0000FFu);

    // A transform given to the reader turns the picture about the output's centre: the left half
    // turned a quarter clockwise is the top half.
    const SvgOutcome turned = ReadSvg(Document("width=\"20\" height=\"20\"", "<rect width=\"10\" height=\"20\"/>"), 0, 0,
                                      AffineTransform(0, 1, -1, 0, 0, 0));
    EXPECT_EQ(AlphaAt(turned, 10, 5), 255);
    EXPECT_EQ(AlphaAt(turned, 10, 15), 0);
    }

TEST(SvgReader, NestedDocuments)
    {
    // A nested svg lies at its x and y; its view box maps onto its own size; its opacity, like
    // a group's, composites its content when it ends.
    const SvgOutcome outcome = ReadSvg(Document("width=\"32\" height=\"32\"",
        "<svg x=\"8\" y=\"4\" width=\"8\" height=\"8\" viewBox=\"0 0 2 2\" opacity=\"0.5\">"
        "<rect width=\"1\" height=\"1\"/><rect x=\"0.5\" y=\"0.5\" width=\"1\" height=\"1\"/></svg>"
        "<svg x=\"20\" y=\"20\"><rect width=\"50%\" height=\"4\" fill=\"blue\"/></svg>"));
    ASSERT_TRUE(outcome.bitmap);
    EXPECT_EQ(PixelAt(*outcome.bitmap, 10, 6).Value(), 0x80000000u);      // the two overlap, composited once
    EXPECT_EQ(AlphaAt(outcome, 7, 6), 0);
    EXPECT_EQ(AlphaAt(outcome, 13, 10), 0);
    EXPECT_EQ(PixelAt(*outcome.bitmap, 30, 21).Value(), 0xFFFF0000u);
    EXPECT_EQ(AlphaAt(outcome, 19, 21), 0);
    }

TEST(SvgReader, Shapes)
    {
    // Zero sizes draw nothing and are no error; rx alone gives ry; radii are held to half the sides.
    const SvgOutcome rects = ReadSvg(Document("width=\"40\" height=\"100\"",
        "<rect width=\"0\" height=\"10\" rx=\"-1\"/><rect x=\"0\" width=\"20\" height=\"100\" rx=\"30\"/>"
        "<rect x=\"20.5\" y=\"0.5\" width=\"10\" height=\"10\"/>"));
    ASSERT_TRUE(rects.bitmap);
    EXPECT_EQ(AlphaAt(rects, 0, 15), 0);       // radii 10 and 30: the corner still curves 15 down
    EXPECT_EQ(AlphaAt(rects, 0, 50), 255);
    EXPECT_EQ(AlphaAt(rects, 10, 1), 255);
    EXPECT_NEAR(AlphaAt(rects, 20, 5), 128, 1);     // half a pixel of a rectangle at x 20.5
    EXPECT_NEAR(AlphaAt(rects, 25, 0), 128, 1);

    const SvgOutcome shapes = ReadSvg(Document("width=\"40\" height=\"40\"",
        "<circle cx=\"10\" cy=\"10\" r=\"5\"/><ellipse cx=\"30\" cy=\"10\" rx=\"8\" ry=\"3\"/><ellipse cx=\"30\" cy=\"30\" rx=\"0\" ry=\"3\"/>"
        "<polygon points=\"0,20 10,20 10,30\"/><polyline points=\"20 20 30 20 30 30\" fill=\"none\" stroke=\"black\"/>"
        "<line x1=\"0\" y1=\"35.5\" x2=\"40\" y2=\"35.5\" stroke=\"black\"/>"));
    ASSERT_TRUE(shapes.bitmap);
    EXPECT_EQ(AlphaAt(shapes, 10, 10), 255);
    EXPECT_EQ(AlphaAt(shapes, 10, 4), 0);
    EXPECT_EQ(AlphaAt(shapes, 36, 10), 255);
    EXPECT_EQ(AlphaAt(shapes, 30, 14), 0);
    EXPECT_EQ(AlphaAt(shapes, 8, 22), 255);
    EXPECT_EQ(AlphaAt(shapes, 2, 28), 0);
    EXPECT_GT(AlphaAt(shapes, 25, 20), 100);
    EXPECT_EQ(AlphaAt(shapes, 25, 25), 0);     // a polyline is not closed
    EXPECT_EQ(AlphaAt(shapes, 20, 35), 255);

    // A filled path is closed as if it ended in z, so its stroke runs back to the start; with
    // fill none it stays open.
    const std::string triangle = "<path d=\"M 2 2 L 18 2 L 18 18\" stroke=\"blue\" stroke-width=\"2\" fill=\"%\"/>";
    std::string filled = triangle, open = triangle;
    filled.replace(filled.find('%'), 1, "red");
    open.replace(open.find('%'), 1, "none");
    const SvgOutcome closed = ReadSvg(Document("width=\"20\" height=\"20\"", filled));
    const SvgOutcome unclosed = ReadSvg(Document("width=\"20\" height=\"20\"", open));
    EXPECT_EQ(PixelAt(*closed.bitmap, 9, 9).Blue(), 255);
    EXPECT_EQ(PixelAt(*closed.bitmap, 14, 6).Value(), 0xFF0000FFu);
    EXPECT_EQ(AlphaAt(unclosed, 9, 9), 0);
    }

TEST(SvgReader, PaintsById)
    {
    const std::string gradient = "<linearGradient id=\"g\" gradientUnits=\"userSpaceOnUse\" x1=\"0\" x2=\"32\">"
                                 "<stop offset=\"0\" stop-color=\"red\"/><stop offset=\"1\" stop-color=\"blue\"/></linearGradient>";
    const SvgOutcome outcome = ReadSvg(Document("width=\"32\" height=\"32\"",
        "<rect width=\"32\" height=\"8\" fill=\"url(#early)\"/>" "<defs>" + gradient + "<rect width=\"32\" height=\"32\" fill=\"lime\"/></defs>"
        "<rect y=\"8\" width=\"32\" height=\"8\" fill=\"url(#g)\"/><rect y=\"16\" width=\"32\" height=\"8\" fill=\"url(#nothing)\"/>"
        "<linearGradient id=\"early\"><stop stop-color=\"lime\"/></linearGradient>"
        "<metadata><circle r=\"100\" fill=\"lime\"/></metadata><rect y=\"24\" width=\"32\" height=\"8\" fill=\"url(#g)\" fill-opacity=\"0.5\"/>"));
    ASSERT_TRUE(outcome.bitmap);
    EXPECT_EQ(PixelAt(*outcome.bitmap, 16, 4).Value(), 0xFF000000u);     // defined after its use: black
    EXPECT_EQ(PixelAt(*outcome.bitmap, 0, 12).Value(), 0xFF0000FFu);
    EXPECT_LE(PixelAt(*outcome.bitmap, 31, 12).Red(), 9);
    EXPECT_GE(PixelAt(*outcome.bitmap, 31, 12).Blue(), 246);
    EXPECT_EQ(PixelAt(*outcome.bitmap, 16, 20).Value(), 0xFF000000u);    // no such gradient: black
    EXPECT_EQ(PixelAt(*outcome.bitmap, 0, 28).Value(), 0x80000080u);     // a server weighted by the fill's opacity
    }

TEST(SvgReader, DocumentsWithoutSvg)
    {
    const SvgOutcome none = ReadSvg("<html><body><p>no picture</p></body></html>");
    EXPECT_FALSE(none.bitmap);
    EXPECT_EQ(none.location.lineNumber, -1);
    EXPECT_EQ(DrawSvg("<html/>"), Result(KErrorNone));
    // Only the first svg element is read to the end; what follows is ignored.
    const SvgOutcome two = ReadSvg("<doc><svg width=\"8\" height=\"8\"><rect width=\"8\" height=\"8\"/></svg><other/></doc>");
    ASSERT_TRUE(two.bitmap);
    EXPECT_EQ(two.bitmap->Width(), 8);
    EXPECT_EQ(AlphaAt(two, 4, 4), 255);
    }

TEST(SvgReader, MalformedDocuments)
    {
    const char* const contents[] =
        {
        "<rect width=\"10\" height=\"10\" rx=\"-1\"/>",
        "<circle r=\"-1\"/>",
        "<ellipse rx=\"-1\" ry=\"2\"/>",
        "<polygon points=\"0,0,10,0\"/>",
        "<polyline points=\"0 0 10\"/>",
        "<path d=\"M 0 0 L 10\"/>",
        "<rect width=\"10\" height=\"10\" transform=\"spin(3)\"/>",
        "<rect width=\"10%\" height=\"1e999\"/>",
        "<linearGradient><linearGradient/></linearGradient>",
        "<stop offset=\"0\"/>",
        "<range start=\"0\"/>",
        "<svg width=\"-1\"/>",
        "<g style=\"fill\"/>",
        "<rect width=\"10\" height=\"10\" stroke=\"red\" stroke-dasharray=\"0.0001\"/>",
        };
    for (const char* content: contents)
        {
        const Result result = DrawSvg(Document("width=\"16\" height=\"16\"", content));
        EXPECT_TRUE(IsCorrupt(result)) << content << ": " << std::hex << uint32_t(result);
        const SvgOutcome outcome = ReadSvg(Document("width=\"16\" height=\"16\"", content));
        EXPECT_FALSE(outcome.bitmap) << content;
        EXPECT_EQ(outcome.location.lineNumber, 1) << content;
        }
    for (const char* attributes: { "width=\"-1\"", "viewBox=\"0 0 10\"", "viewBox=\"0 0 0 10\"", "width=\"50%\"", "width=\"1e999\"",
                                   "width=\"0\" height=\"10\"" })
        {
        EXPECT_FALSE(ReadSvg(Document(attributes, ""), 32).bitmap) << attributes;
        }
    // Malformed XML gives the parser's own code.
    const Result xml = DrawSvg("<svg><rect></svg>");
    EXPECT_GE(uint32_t(xml), KFirstXmlResult);
    EXPECT_FALSE(IsCorrupt(xml));
    }

TEST(SvgReader, HostileDocumentsAreBounded)
    {
    // Open elements: 256 are read, one more is refused.
    auto nested = [](int depth)
        {
        std::string open, close;
        for (int i = 1; i < depth; i++)
            {
            open += "<g>";
            close += "</g>";
            }
        return Document("width=\"4\" height=\"4\"", open + close);
        };
    EXPECT_EQ(DrawSvg(nested(256)), Result(KErrorNone));
    EXPECT_TRUE(IsCorrupt(DrawSvg(nested(257))));

    // Output sizes: 16384 pixels a side and 2^24 pixels.
    EXPECT_TRUE(ReadSvg(Document("width=\"16384\" height=\"2\"", "")).bitmap);
    EXPECT_FALSE(ReadSvg(Document("width=\"16385\" height=\"1\"", "")).bitmap);
    EXPECT_FALSE(ReadSvg(Document("width=\"4097\" height=\"4097\"", "")).bitmap);
    EXPECT_FALSE(ReadSvg(Document("width=\"1\" height=\"1\"", ""), 100000, 0).bitmap);
    EXPECT_FALSE(ReadSvg(Document("width=\"1\" height=\"100000\"", ""), 1, 0).bitmap);

    // Opacity groups: eight inside one another. (The bound on their pixels in all is the graphics
    // state's; reaching it through a document takes seconds.)
    auto groups = [](int depth)
        {
        std::string open, close;
        for (int i = 0; i < depth; i++)
            {
            open += "<g opacity=\"0.9\">";
            close += "</g>";
            }
        return Document("width=\"4\" height=\"4\"", open + "<rect width=\"4\" height=\"4\"/>" + close);
        };
    const SvgOutcome eight = ReadSvg(groups(8));
    ASSERT_TRUE(eight.bitmap);
    EXPECT_EQ(AlphaAt(eight, 2, 2), 111);     // 255 × 0.9^8, rounded at each step
    EXPECT_FALSE(ReadSvg(groups(9)).bitmap);
    // A failure inside open groups, of groups and of documents, closes each before the one it lies in.
    EXPECT_TRUE(IsCorrupt(DrawSvg(Document("opacity=\"0.5\"", "<g opacity=\"0.5\"><svg opacity=\"0.5\" width=\"8\" height=\"8\">"
                                           "<g opacity=\"0.5\"><rect width=\"8\" height=\"8\" opacity=\"0.5\"/><circle r=\"-1\"/>"
                                           "</g></svg></g>"))));
}

TEST(SvgReader, ExternalEntitiesAreNotLoaded)
    {
    // A file outside, named by an external entity or an external DTD, is not read.
    const TemporaryFile secret("<rect width=\"16\" height=\"16\"/>");
    ASSERT_TRUE(secret.Ok());
    const std::string entity = "<?xml version=\"1.0\"?><!DOCTYPE svg [<!ENTITY shape SYSTEM \"file://" + secret.Path() + "\">]>" +
                               Document("width=\"16\" height=\"16\"", "&shape;");
    const SvgOutcome fromEntity = ReadSvg(entity);
    ASSERT_TRUE(fromEntity.bitmap);
    EXPECT_EQ(AlphaAt(fromEntity, 8, 8), 0);

    const std::string dtd = "<?xml version=\"1.0\"?><!DOCTYPE svg SYSTEM \"file://" + secret.Path() + "\">" +
                            Document("width=\"16\" height=\"16\"", "");
    EXPECT_TRUE(ReadSvg(dtd).bitmap);

    // Entities that expand without bound fail in the XML reader.
    std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE svg [<!ENTITY a0 \"lol\">";
    for (int i = 1; i <= 10; i++)
        {
        laughs += "<!ENTITY a" + std::to_string(i) + " \"";
        for (int j = 0; j < 10; j++)
            laughs += "&a" + std::to_string(i - 1) + ";";
        laughs += "\">";
        }
    laughs += "]>" + Document("width=\"16\" height=\"16\"", "<text>&a10;</text>");
    const Result result = DrawSvg(laughs);
    EXPECT_GE(uint32_t(result), KFirstXmlResult);
    EXPECT_FALSE(IsCorrupt(result));
    }
