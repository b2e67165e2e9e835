// Writes the seed corpus of the fuzz targets listed at the end: valid inputs made by the engine's own writers (and,
// for the text formats, by hand), each behind the leading bytes its target reads first, so that
// fuzzing starts past the headers. Usage: make_corpus <corpus folder>. Each target's folder,
// <corpus folder>/<target>, is emptied and written again; folders of other targets are left alone.
// scripts/make-fuzz-corpus.sh builds and runs it.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/encryption.h"
#include "core/result.h"
#include "core/file.h"
#include "core/stream.h"
#include "core/string.h"
#include "framework/view_state.h"
#include "mapdata/database/map_metadata.h"
#include "mapdata/database/query_param.h"
#include "mapdata/database/writable_database_param.h"
#include "geometry/clip_region.h"
#include "geometry/path.h"
#include "geometry/projection.h"
#include "graphics/paint/bitmap.h"
#include "mapdata/expression.h"
#include "mapdata/feature_info.h"
#include "mapdata/map_object.h"
#include "mapdata/object_condition.h"
#include "mapdata/mapfile/map_file_test_support.h"
#include "mapdata/mapfile/text_index_test_support.h"
#include "mapdata/rpn_expression.h"
#include "mapdata/writable/memory_map_database.h"
#include "mapdata/writable/sqlite_database.h"
#include "mapdata/writable/sqlite_statement.h"
#include "online/map_server_reply.h"
#include "routing/algorithms/astar_network.h"
#include "routing/profile_internal.h"
#include "routing/route.h"
#include "routing/route_builder.h"
#include "routing/mapbox_answer.h"
#include "online/geocoding_replies.h"
#include "routing/road_type.h"
#include "routing/route_param.h"
#include "routing/route_profile.h"
#include "search/find.h"
#include "support/ch_contractor.h"
#include "support/ch_writer.h"
#include "support/map_file_writer.h"
#include "support/te_graph.h"
#include "support/te_writer.h"
#include "support/tech_contractor.h"
#include "support/tech_writer.h"
#include "astar_tables_fuzz_support.h"

using namespace HalvorineCore;

namespace {

using Bytes = std::vector<uint8_t>;

// One corpus file for a target. The name becomes a file name inside that target's folder and the
// bytes become its contents.
struct Seed
    {
    // Must be unique within its target. The file is opened with truncation, so a later seed with
    // the same name replaces an earlier one.
    std::string name;
    // Written byte for byte in binary mode. The leading steering bytes, if any, are already part
    // of it.
    Bytes bytes;
    };

using Seeds = std::vector<Seed>;

// The first argument is taken by value so that a braced list such as { 3 } or a temporary can be
// passed straight in. For example, Join({ 1 }, { 2, 3 }) gives { 1, 2, 3 }.
Bytes Join(Bytes a, const Bytes& b)
    {
    a.insert(a.end(), b.begin(), b.end());
    return a;
    }

// Copies the bytes of the std::string unchanged and does no encoding. Texts must already be UTF-8,
// and any NULs held by an "s literal are kept.
Bytes Utf8(const std::string& text)
    {
    return Bytes(text.begin(), text.end());
    }

/** What a writer puts on a stream. */
template<class F> Bytes Written(F&& write)
    {
    // The callback gets this stream as its only argument, so a lambda can capture whatever it
    // wants to write. Everything written is then returned by Data().
    MemoryOutputStream out;
    write(out);
    return out.Data();
    }

// Built on the first call as a function-local static, so every seed that asks for it shares one
// Projection object through the shared pointer.
std::shared_ptr<Projection> WebMercator()
    {
    static const std::shared_ptr<Projection> projection = std::make_shared<Projection>(String(KWebMercatorProj4Text));
    return projection;
    }

/** A closed square and an open line with curves, in map coordinates. */
Outline SamplePath()
    {
    // The square is 6400 units on a side and lists only its four corners. Closure comes from
    // SetClosed, not from a repeated first point.
    Outline path;
    Contour& square = path.AppendContour();
    square.SetClosed(true);
    for (const OutlinePoint& p: { OutlinePoint(0, 0), OutlinePoint(6400, 0), OutlinePoint(6400, 6400), OutlinePoint(0, 6400) })
        square.AppendPointEvenIfSame(p);
    Contour& curve = path.AppendContour();
    // The open contour has the on-curve points at x = -3200, 0 and 3200. It has one quadratic
    // control between the first two and two cubic controls between the last two, so one contour
    // exercises both curve kinds.
    for (const OutlinePoint& p: { OutlinePoint(-3200, 100), OutlinePoint(-1600, 3000, PointType::KQuadraticControl),
                                  OutlinePoint(0, 100), OutlinePoint(800, -900, PointType::KCubicControl),
                                  OutlinePoint(2400, -900, PointType::KCubicControl), OutlinePoint(3200, 100) })
        curve.AppendPointEvenIfSame(p);
    return path;
    }

Seeds BidiSeeds()
    {
    // Flags: the paragraph direction in bits 0-1, style codes in bit 2; then UTF-16 units.
    struct Text16 { const char* name; uint8_t flags; std::u16string text; };
    // Each entry gives the seed name, the flags byte that leads the seed, and the text as UTF-16
    // code units.
    const Text16 texts[] =
        {
        { "hebrew_in_english", 0, u"Hello \u05E9\u05DC\u05D5\u05DD world 123" },
        { "arabic_with_digits", 1, u"\u0627\u0644\u0633\u0644\u0627\u0645 \u0639\u0644\u064A\u0643\u0645 2024 \u0661\u0662" },
        { "lam_alef_and_marks", 3, u"\u0644\u0627 \u0644\u0622 \u0628\u064E\u0651 \u0640" },
        { "embeddings", 2, u"a\u202Bb \u05D0\u202Cc\u202E\u05D1d\u202C\u200F." },
        { "style_codes", 4, u"\uF000name \uF001\u05E9\u05DD\uF3FF" },
        { "paragraphs", 0, u"abc\u2029\u05D0\u05D1\u05D2\ndef" },
        };
    Seeds seeds;
    for (const Text16& t: texts)
        {
        // The flags byte goes first. Each code unit follows as two bytes, low byte first, so a
        // unit of 0x0041 becomes 0x41, 0x00.
        Bytes bytes { t.flags };
        for (char16_t unit: t.text)
            {
            bytes.push_back(uint8_t(unit));
            bytes.push_back(uint8_t(unit >> 8));
            }
        // One seed per text, named after the entry, so the six names stay distinct.
        seeds.push_back({ t.name, bytes });
        }
    // Bit 3: each byte picks a character from the target's palette of awkward ones.
    seeds.push_back({ "palette", { 8 | 1, 0, 1, 2, 18, 19, 20, 23, 24, 25, 27, 40, 41, 42, 47, 51, 4, 5 } });
    return seeds;
    }

// Each text is used twice by ConditionSeeds: once compiled into a serialised test and once as raw
// text. This covers both of the target's input forms.
const char* const KConditionTexts[] =
    {
    "@feature_type = 'pub'", "@type in {1, 2}", "@sub_type in [2, 5]", "@type = 1 or @feature_type in {5, 6}",
    "name", "name[1][';'] = 'Inn'", "$ eqc 'the anchor'", "@size > 1000 and @drive_on_right", "@area > 0",
    "OsmType != 'road' and (ref .. '') eqw 'A*'", "@level < 0 or @bridge or @tunnel",
    };

Seeds ConditionSeeds()
    {
    // Bit 3 of the first byte: the rest is the text of a test; otherwise a serialised test or
    // condition. Bits 0-2 choose the chunk size.
    Seeds seeds;
    // Drives both the seed names and the steering byte, so names run test_0 … test_10 and text_0 …
    // text_10 for the eleven texts.
    int index = 0;
    for (const char* text: KConditionTexts)
        {
        // The level argument is index % 3, so levels 0, 1 and 2 all appear among the written
        // tests.
        const MapObjectTest test(String(text), index, index % 3, LiteralUnitFunction());
        // Bit 3 is clear here, so the target reads a serialised test. The chunk size is index % 8,
        // so index 10 gives a leading byte of 2.
        seeds.push_back({ "test_" + std::to_string(index), Join({ uint8_t(index % 8) }, Written([&](OutputStream& out) { test.Write(out); })) });
        // Bit 3 is set, so the target reads the UTF-8 text. For index 10 the leading byte is 8 | 2
        // = 10.
        seeds.push_back({ "text_" + std::to_string(index), Join({ uint8_t(8 | (index % 8)) }, Utf8(text)) });
        index++;
        }
    // Conditions: a tree of tests by nesting level, and one that never matches.
    const auto write = [](const std::vector<const char*>& texts, const std::vector<int>& levels)
        {
        return Written([&](OutputStream& out)
            {
            // The count comes first, so the reader knows how many tests follow.
            out.WriteUint(uint64_t(texts.size()));
            for (size_t i = 0; i < texts.size(); i++)
                MapObjectTest(String(texts[i]), int32_t(i) * 2 - 1, levels[i], LiteralUnitFunction()).Write(out);
            });
        };
    // Levels 0, 1, 2, 1, 0 nest the second test under the first and the third under the second,
    // then step back out. The last test has empty text. The leading byte is chunk size 3.
    seeds.push_back({ "condition_tree", Join({ 3 }, write({ "@type = 2", "@feature_type = 'pak'", "name", "@size > 10", "" }, { 0, 1, 2, 1, 0 })) });
    // A single test with the text "0", which is the condition the comment above describes as never
    // matching.
    seeds.push_back({ "condition_never", Join({ 0 }, write({ "0" }, { 0 })) });
    return seeds;
    }

Seeds EncryptedFileSeeds()
    {
    // A key length byte (40: a plain file), a slice start byte, eight bytes of a seek position,
    // then the file. The target's key of length n is "ABC..." of n letters.
    Bytes plain;
    // 300 bytes of i * 7 + 3 wrapped to a byte. For example, i = 40 gives 283, stored as 27.
    for (int i = 0; i < 300; i++)
        plain.push_back(uint8_t(i * 7 + 3));
    // Builds an encrypted file around the first plainLength bytes of plain. plainLength must not
    // exceed 300, the size of plain.
    const auto encrypted = [&](unsigned keyLength, bool longHeader, unsigned plainLength)
        {
        std::string key;
        // The key is built the same way the target builds it, so the seed's key length byte
        // selects a key that decrypts this file.
        for (unsigned i = 0; i < keyLength; i++)
            key.push_back(char('A' + i));
        CTwofishEncryption cipher;
        cipher.SetKey(reinterpret_cast<const uint8_t*>(key.data()), keyLength);
        // "HVCI" "Twof" and a 64-bit length, or "HvCi" "Twof", a 32-bit length and 16; then the
        // first chaining value and the data padded to whole blocks, enciphered as one chain.
        MemoryOutputStream out;
        // The two header forms differ in their magic and in the length fields that follow. The
        // first eight bytes select which form the reader takes.
        const char* magic = longHeader ? "HVCITwof" : "HvCiTwof";
        out.Write(reinterpret_cast<const uint8_t*>(magic), 8);
        // The long form stores the 64-bit length as two 32-bit words, a zero word first and then
        // plainLength.
        if (longHeader)
            {
            out.WriteUint32(0);
            out.WriteUint32(plainLength);
            }
        else
            {
            // The short form stores a 32-bit length followed by the constant 16.
            out.WriteUint32(plainLength);
            out.WriteUint32(16);
            }
        // A fixed chaining value keeps the seeds the same on every run. It is written in clear
        // right after the header and then used to encipher.
        const uint8_t chaining[16] = { 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6 };
        out.Write(chaining, 16);
        // Copies only the plaintext that this file claims to hold. The rest of plain is not used.
        Bytes blocks(plain.begin(), plain.begin() + plainLength);
        // Rounds up to whole 16-byte blocks with 0xA5 filler. For example, 77 becomes 80, 300
        // becomes 304, and 0 stays 0, which leaves no blocks at all.
        blocks.resize((plainLength + 15) / 16 * 16, 0xA5);
        // Enciphers in place as one chain of size / 16 blocks, starting from the chaining value
        // written above.
        cipher.EncryptBlocks(blocks.data(), blocks.data(), chaining, unsigned(blocks.size() / 16));
        // The result is the header and chaining value followed by the enciphered blocks.
        return Join(out.Data(), blocks);
        };
    // The seek position is eight bytes, all zero except the last, which is 100. Every seed uses
    // it.
    const Bytes seek { 0, 0, 0, 0, 0, 0, 0, 100 };
    // The third seed puts five filler bytes before the file and a slice start of 5, so the file
    // begins where the slice begins. The last seed has key length byte 40 and therefore carries
    // plain bytes, with a slice start of 3.
    return
        {
        { "long_header_key16", Join(Join({ 16, 0 }, seek), encrypted(16, true, 300)) },
        { "short_header_key8", Join(Join({ 8, 0 }, seek), encrypted(8, false, 77)) },
        { "long_header_key32_in_a_slice", Join(Join({ 32, 5 }, seek), Join({ 1, 2, 3, 4, 5 }, encrypted(32, true, 256))) },
        { "short_header_key24_empty", Join(Join({ 24, 0 }, seek), encrypted(24, false, 0)) },
        { "plain_slice", Join(Join({ 40, 3 }, seek), plain) },
        };
    }

Seeds ExpressionSeeds()
    {
    // An even first byte: expression text; an odd one: a serialised program.
    const char* const texts[] =
        {
        "1 + 2 * 3", "(1 + 2) * 3 round 1", "x / 0", "'abc' eqc 'ABC' and 3 in [1, 5]", "2 in {1, 2, 3,}",
        "f[1][g[2][x]] .. 'a\\'b'", "name:en or name or ref", "~ (6 bitand 3) << 40 >> 2", "0x1F + #10 - 1e5",
        "!a || -b && +'7' != c", "s notin {} xor t", "'10' > 9 eqw 'M*'",
        };
    Seeds seeds;
    // Built with a null argument and used only to compile the texts below into programs.
    const ExpressionEvaluator evaluator(nullptr);
    int index = 0;
    for (const char* text: texts)
        {
        // Leading byte 0 is even, so the target parses the bytes as expression text.
        seeds.push_back({ "text_" + std::to_string(index), Join({ 0 }, Utf8(text)) });
        RpnExpression program;
        // The compiled program of the same text is written as a second seed, so both readers see
        // matching inputs.
        evaluator.Compile(String(text), program);
        // Leading byte 1 is odd, so the target reads a serialised program.
        seeds.push_back({ "program_" + std::to_string(index), Join({ 1 }, Written([&](OutputStream& out) { program.Write(out); })) });
        index++;
        }
    // A program with the operations no compiler writes: ranges, a type from a newer writer.
    RpnExpression ranges;
    // Six number operands are pushed before the range operation, which takes them off the stack.
    for (double n: { 3.0, 1.0, 2.0, 3.0, 5.0, 2.0 })
        ranges.emplace_back(ExpressionOpType::KNumber, n);
    ranges.emplace_back(ExpressionOpType::KInRanges);
    // Casting the raw value 60 produces an operation code outside the enumerators named here. This
    // tests the reader's handling of such a code.
    ranges.emplace_back(ExpressionOpType(60));
    seeds.push_back({ "program_ranges", Join({ 1 }, Written([&](OutputStream& out) { ranges.Write(out); })) });
    return seeds;
    }

Seeds FileParamSeeds()
    {
    // Designations are written by hand: there is no writer of them.
    Seeds seeds;
    int index = 0;
    // Designations carry no leading byte. The last one holds 99999999999, which does not fit in 32
    // bits.
    for (const char* text: { "map.hvm", "map.hvm,100", "map.hvm,100,2000", ":3", ":3,16,64", "-", "-.hvm", ":99999999999,1" })
        seeds.push_back({ "designation_" + std::to_string(index++), Utf8(text) });
    return seeds;
    }

Seeds MapObjectSeeds()
    {
    // A chunk size byte, then a map object, in degrees or in map coordinates with user data: the
    // target reads the bytes both ways.
    Seeds seeds;
    // A point object in the shared projection, with a label, a feature type and an extra string
    // attribute set below.
    auto pub = std::make_unique<CBasicMapObject>(Point(-3200, 640000), RefCountedString("poi"), WebMercator(), 0, 7);
    pub->SetFeatureInfo(FeatureInfo(LetterFeatureType("pub"), 3));
    pub->SetLabel(String("The Anchor"));
    pub->SetStringAttribute(String("name:en"), String("The Anchor Inn"));
    // The id 12345678901 needs more than 32 bits, so the written form must carry a wide id.
    auto road = std::make_unique<CBasicMapObject>(RefCountedString("road"), MapObjectType::KLine, WebMercator(), 12345678901, 0);
    const Outline path = SamplePath();
    // Copies every contour of the sample path into the road point by point, keeping each contour's
    // closure and point types.
    for (unsigned c = 0; c < path.Contours(); c++)
        {
        const ContourView view = path.ContourByIndex(c);
        Contour& contour = road->AppendContour();
        contour.SetClosed(view.Closed());
        for (unsigned i = 0; i < view.Points(); i++)
            contour.AppendPointEvenIfSame(view.Point(i));
        }
    road->SetFeatureInfo(FeatureInfo::FromWord(0xB8195843));
    road->SetStringAttribute(String("ref"), String("A40"));
    // A negative user data value. The comment above says only map-coordinate output carries user
    // data.
    road->SetUserData(UserData(-2));
    auto array = std::make_unique<CBasicArrayMapObject>(RefCountedString("terrain"), WebMercator(), 42, int64_t(0x123456789ABC));
    // A 3 by 2 bitmap of 16-bit mono values.
    Bitmap heights(K16BitMonoBitmap, 3, 2, 8, nullptr);
    // Fills the first 16 bytes with i * 17, which runs from 0 to 255 in steps of 17.
    for (int i = 0; i < 16; i++)
        heights.Data()[i] = uint8_t(i * 17);
    array->WritableBitmap() = std::move(heights);
    // Places the raster in map coordinates.
    array->WritableBitmapTransform() = AffineTransform(3200, 0, 0, -3200, -64000, 128000);

    int index = 0;
    // Each of the two objects is written in two forms, so index 0 is the pub and index 1 is the
    // road.
    for (const MapObject* object: { static_cast<const MapObject*>(pub.get()), static_cast<const MapObject*>(road.get()) })
        {
        // Leading bytes 0 and 1 are the chunk sizes for the degree form. The null argument passed
        // to Write is part of the call as the engine allows it.
        seeds.push_back({ "degrees_" + std::to_string(index), Join({ uint8_t(index) }, Written([&](OutputStream& out) { object->Write(out, nullptr); })) });
        // Leading bytes 3 and 4 belong to the map-coordinate form, so the two forms differ in
        // their steering byte as well.
        seeds.push_back({ "map_coords_" + std::to_string(index), Join({ uint8_t(index + 3) }, Written([&](OutputStream& out) { object->WriteInMapCoords(out); })) });
        index++;
        }
    // The raster is written only in map coordinates, behind chunk byte 5.
    seeds.push_back({ "map_coords_array", Join({ 5 }, Written([&](OutputStream& out) { array->WriteInMapCoords(out); })) });

    return seeds;
    }

Seeds HvmsSeeds()
    {
    // A chunk size byte, then a serialised in-memory map: version 4 as written, the same bytes as
    // versions 3 and 2 (2 with its extra varint after the layers), and the header alone.
    using namespace std::string_literals;
    // A subclass whose constructor can set the base's protected header fields before anything is
    // written.
    class SeedMap: public CMemoryMapDataBase
        {
        public:
        SeedMap()
            {
            m_projection = WebMercator();
            m_dataSetName = String("Seeds");
            m_copyright = String("(c) Halvorine");
            m_dataVersion = HalvorineCore::DataVersion(1, 2);
            }
        };
    SeedMap map;
    // The id is passed by reference to each insert and set again before each one: 0 for three
    // objects and 77 for the road.
    uint64_t id = 0;
    // The "s literal keeps the embedded NUL, so the string holds the label followed by a key=value
    // attribute.
    map.InsertPointMapObject(String("poi"), Point(-3200, 640000), String("The Anchor\0name:en=The Anchor Inn"s),
                             FeatureInfo(LetterFeatureType("pub"), 3), id, false);
    id = 77;
    map.InsertMapObject(MapObjectType::KLine, String("road/major"), SamplePath(), String("A40\0ref=A40"s), FeatureInfo::FromWord(0xB8195843),
                        id, false);
    id = 0;
    // An ellipse centred at (64000, -64000) with two radii and an angle, inserted with an empty
    // FeatureInfo.
    map.InsertEllipseMapObject(String("water"), Point2<double>(64000, -64000), 3200, 1600, 30, String("Pond"), FeatureInfo(), id, false);
    // A second pub 100 units from the first in x and 10 in y, with only a label, so the map holds
    // two near-identical points.
    map.InsertPointMapObject(String("poi"), Point(-3100, 640010), String("The Anchor"), FeatureInfo(LetterFeatureType("pub"), 3), id, false);

    // Writes the whole map with a default FindParam.
    const Bytes full = Written([&](OutputStream& out) { map.WriteHvms(out, FindParam()); });
    // A search text that matches nothing, so the write produces what the code treats as the header
    // alone.
    FindParam none;
    none.text = String("no such text");
    const Bytes header = Written([&](OutputStream& out) { map.WriteHvms(out, none); });
    // Takes everything after the header bytes. This relies on the full output starting with
    // exactly the bytes of the header-only output.
    const Bytes objects(full.begin() + std::ptrdiff_t(header.size()), full.end());
    Bytes version3 = full;
    // The version number sits at byte 4 of the header, so patching it makes version 3 out of the
    // same bytes.
    version3[4] = 3;
    Bytes version2 = header;
    // Version 2 takes the header with its version byte set to 2 and an extra zero byte appended
    // for the varint after the layers. The object bytes follow it.
    version2[4] = 2;
    version2.push_back(0);
    Seeds seeds;
    // The leading bytes 0, 2, 4 and 7 give each version a different chunk size.
    seeds.push_back({ "version4", Join({ 0 }, full) });
    seeds.push_back({ "version3", Join({ 2 }, version3) });
    seeds.push_back({ "version2", Join(Join({ 4 }, version2), objects) });
    seeds.push_back({ "header", Join({ 7 }, header) });
    return seeds;
    }

Seeds PathFormatSeeds()
    {
    // A chunk size byte, then the bytes, read both as a binary path and as path XML.
    const Outline path = SamplePath();
    Outline single;
    Contour& line = single.AppendContour();
    line.AppendPointEvenIfSame(OutlinePoint(5, -5));
    // -2147483647 is one more than the int32 minimum and 2147483647 is its maximum, so the
    // coordinate arithmetic is pushed to its limits.
    line.AppendPointEvenIfSame(OutlinePoint(-2147483647, 2147483647));
    // Chunk bytes 1, 4, 0 and 2. The binary and XML forms of both paths each get a seed.
    return
        {
        { "binary", Join({ 1 }, Written([&](OutputStream& out) { path.Write(out); })) },
        { "binary_extremes", Join({ 4 }, Written([&](OutputStream& out) { single.Write(out); })) },
        { "xml", Join({ 0 }, Written([&](OutputStream& out) { path.WriteAsXml(out); })) },
        { "xml_extremes", Join({ 2 }, Written([&](OutputStream& out) { single.WriteAsXml(out); })) },
        };
    }

Seeds ProjectionSeeds()
    {
    // A projection block, then positions for the conversions: per round two doubles, four 32-bit
    // integers, a byte, a double (a heading) and eight more 32-bit integers (a contour).
    const auto positions = [](double lon, double lat)
        {
        return Written([&](OutputStream& out)
            {
            for (int round = 0; round < 8; round++)
                {
                // The doubles shift by one degree each round, east in longitude and south in
                // latitude.
                out.WriteDouble(lon + round);
                out.WriteDouble(lat - round);
                // Degrees are scaled by 2097152 (2^21) and truncated toward zero. For example,
                // -0.1 gives -209715. The third word is 1000 below the first.
                for (int32_t v: { int32_t(lon * 2097152), int32_t(lat * 2097152), int32_t(lon * 2097152) - 1000, int32_t(lat * 2097152) })
                    out.WriteUint32(uint32_t(v));
                // The low two bits of the round give the values 0, 1, 2, 3, 0, …
                out.WriteUint8(uint8_t(round & 3));
                // The heading steps through 0, 45, …, 315 degrees over the eight rounds.
                out.WriteDouble(45.0 * round);
                for (int i = 0; i < 4; i++)
                    {
                    // Eight words forming four points, each 100 units further east and south than
                    // the one before.
                    out.WriteUint32(uint32_t(int32_t(lon * 2097152) + i * 100));
                    out.WriteUint32(uint32_t(int32_t(lat * 2097152) - i * 100));
                    }
                }
            });
        };
    // Serialises a whole projection, which becomes the block the target reads first.
    const auto block = [](const Projection& projection) { return Written([&](OutputStream& out) { projection.Write(out); }); };
    // Builds a block by hand: the type word, then eight fixed words, then the parameter bytes
    // given, which are empty for some types.
    const auto typed = [](uint32_t type, const Bytes& parameters)
        {
        return Join(Written([&](OutputStream& out)
            {
            out.WriteUint32(type);
            for (uint32_t word: { 65536u, 0u, 0u, 65536u, 0u, 0u, 111319u, 181u })
                out.WriteUint32(word);
            }), parameters);
        };
    // Zone 32, northern hemisphere.
    TUtmEllipsoidalParam utm;
    utm.zone = 32;
    utm.northernHemisphere = true;
    TMercatorParam mercator;
    // A central longitude of 10 degrees, which the mercator_text seed then samples at longitude 10
    // itself.
    mercator.centralLongitude = 10;
    // Each seed starts with a block from the writer or from typed. Positions near the projection's
    // own area follow it, and the Robinson seed's sit near longitude -170.
    return
        {
        { "web_mercator", Join(block(Projection(String(KWebMercatorProj4Text))), positions(-0.1, 51.5)) },
        { "plate_carree", Join(block(Projection(String(KPlateCarreeProj4Text))), positions(120, -30)) },
        { "british_grid_text", Join(block(Projection(String(KBritishNationalGridProj4Text))), positions(-2, 53)) },
        { "utm_text", Join(block(*Projection::NewUtmEllipsoidal(utm)), positions(9, 48)) },
        { "mercator_text", Join(block(*Projection::NewMercator(mercator)), positions(10, 0)) },
        { "robinson_text", Join(block(Projection(String("+proj=robin +lon_0=0 +datum=WGS84"))), positions(-170, 80)) },
        { "type_4", Join(typed(KProjectionTypeCylindricalEquidistant, { }), positions(1, 1)) },
        { "type_5_utm", Join(typed(KProjectionTypeUtm, { 33, 0, 1 }), positions(15, -20)) },
        { "type_7_miller", Join(typed(KProjectionTypeMillerCylindrical, { 0xFE, 0xD9, 0xDA, 0x80 }), positions(-2, 60)) },
        { "type_8_grid", Join(typed(KProjectionTypeBritishNationalGrid, { }), positions(-4, 57)) },
        };
    }

Seeds GpxSeeds()
    {
    // Documents written by hand: every kind of item, and the forms of numbers and names a reader meets.
    const char* const documents[] =
        {
        "<?xml version='1.0' encoding='UTF-8'?>\n<!-- by hand -->\n<gpx version='1.1' creator='x' xmlns='http://www.topografix.com/GPX/1/1'>"
            "<wpt lat='51.5' lon='-0.12'><name>Caf\xC3\xA9 &amp; bar</name><ele>10</ele></wpt>"
            "<trk><name>Run</name><trkseg><trkpt lat='51.1' lon='0.1'/><trkpt lat='51.2' lon='0.2'/></trkseg>"
            "<trkseg><trkpt lat='51.3' lon='0.3'><time>2014-05-10T07:20:55Z</time></trkpt></trkseg></trk>"
            "<rte><name>Way</name><rtept lat='1' lon='2'/><rtept lat='+1.5 deg' lon=' -2.5e0'/></rte></gpx>",
        "<gpx><wpt lat='nan' lon='inf'/></gpx>",
        "<gpx><wpt lat='1'/><trk><trkseg/></trk><rte/></gpx>",
        ("<gpx><wpt lat='89.9' lon='180'><name>a&#0;b\xC0\x80" "c<![CDATA[d]]></name></wpt></gpx>"),
        };
    // GPX documents carry no leading byte, so each seed is the document text alone.
    Seeds seeds;
    int index = 0;
    for (const char* document: documents)
        seeds.push_back({ "document_" + std::to_string(index++), Utf8(document) });
    return seeds;
    }

Seeds RouteXmlSeeds()
    {
    // A route of two legs written by the engine: turns of every kind, a roundabout, names to escape.
    const std::shared_ptr<Projection> projection = std::make_shared<Projection>(String(KWebMercatorProj4Text));
    // A route for the cycle profile, projected with a freshly built projection so that its points
    // can be projected as they are appended.
    Route route(RouteProfile(RouteProfileType::KCycle), projection);
    RouteBuilder builder(route);
    // The names include characters that XML must escape, and one name is empty.
    const char* const names[] = { "Strand", "Fleet St & Ludgate's \"Hill\"", "<ring>", "" };
    for (int i = 0; i < 4; i++)
        {
        Turn turn;
        // Turn types are 0, 2, 4 and 6. Only the second segment continues, and only the third is
        // in a roundabout, taking exit 2.
        turn.turnType = i * 2;
        turn.isContinue = i == 1;
        turn.roundaboutState = i == 2 ? 1 : 0;
        // The angles come out as -60, -14.5, 31 and 76.5 degrees.
        turn.turnAngle = i * 45.5 - 60;
        turn.exitNumber = i == 2 ? 2 : 0;
        OnCurveContour path;
        // Segment i has i + 2 points, so two to five. They are projected from degrees and rounded
        // to map units.
        for (int j = 0; j <= i + 1; j++)
            path.AppendPoint(OutlinePoint(Rounded(projection->Project(Point2<double>(-0.12 + i * 0.01 + j * 0.001, 51.5 + j * 0.0005)))));
        // The feature word grows by 0x2000 per segment, and the first segment's ref is empty. The
        // numeric arguments are zero for segment 0 and grow with i. 10.0 / 3 has no exact binary
        // value, so the XML must round it.
        builder.AppendSegment(RouteSegment(FeatureInfo::FromWord(0x283u + uint32_t(i) * 0x2000u), String(names[i]), String(i ? "A4" : ""),
                                           String(), 100.25 * i, 10.0 / 3 * i, i, path, i / 2, turn, String()));
        }
    MemoryOutputStream written;
    // A failed write throws, and main reports it as a std::exception.
    if (route.WriteAsXml(written) != KErrorNone)
        throw std::runtime_error("cannot write a route");

    // Documents written by hand: the places elements may and may not stand, what is passed over.
    const char* const documents[] =
        {
        "<?xml version='1.0' encoding='UTF-8'?>\n<HalvorineRoute distance='1e3' time='-0'>"
            "<HalvorineRouteProfile name='horse'><road type='path' speed='7'><override type='bicycle'/></road></HalvorineRouteProfile>"
            "<note><segment featureinfo='4294967295' section='-2147483648'><turn type='left' continue='yes' roundabout='exit' exit='3'>"
            "<point lat='0' lon='0'/></turn><point lat='-85.05' lon='180'/></segment></note></HalvorineRoute>",
        "<!DOCTYPE HalvorineRoute [<!ENTITY n 'North &amp; South'>]><HalvorineRoute><segment name='&n;' ref='&#10;'/></HalvorineRoute>",
        "<HalvorineRoute><segment><point lat='1'/></segment></HalvorineRoute>",
        "<HalvorineRoute><turn/><point lat='1' lon='1'/><HalvorineRoute/></HalvorineRoute>",
        };
    // The same XML appears behind byte 0 and behind byte 1. Only the leading byte changes how the
    // target reads it.
    Seeds seeds { { "written", Join({ 0 }, written.Data()) }, { "written_unprojected", Join({ 1 }, written.Data()) } };
    int index = 0;
    for (const char* document: documents)
        seeds.push_back({ "document_" + std::to_string(index++), Join({ 0 }, Utf8(document)) });
    return seeds;
    }

Seeds MapboxAnswerSeeds()
    {
    // A directions answer in the service's shape, and its refusals; the first byte asks for the cost.
    const std::string ok = HalvorineTest::MapboxAnswer::KThreeTurns;
    // Byte 1 asks for the cost and byte 0 does not. The two refusals keep the byte at 1.
    return {
        { "three_turns", Join({ 1 }, Utf8(ok)) },
        { "three_turns_no_cost", Join({ 0 }, Utf8(ok)) },
        { "no_route", Join({ 1 }, Utf8(R"({"code":"NoRoute","message":"No route found","routes":[]})")) },
        { "no_segment", Join({ 1 }, Utf8(R"({"code":"NoSegment","message":"No road segment could be matched"})")) },
        };
    }

Seeds GeocodingReplySeeds()
    {
    // Replies of the geocoding service; the first byte's low bit reads them as places (0) or as an address (1).
    using namespace HalvorineTest::GeocodingReplies;
    // Both shared replies and two small hand-written ones. The last has a line geometry rather
    // than a point.
    return {
        { "places", Join({ 0 }, Utf8(KPlaces)) },
        { "address", Join({ 1 }, Utf8(KAddress)) },
        { "no_places", Join({ 1 }, Utf8(R"({"type":"FeatureCollection","features":[]})")) },
        { "line", Join({ 0 }, Utf8(R"({"type":"FeatureCollection","features":[{"type":"Feature","geometry":{"type":"LineString",)"
                                   R"("coordinates":[[0,0],[1,1]]},"properties":{"feature_type":"street","name":"A"}}]})")) },
        };
    }

Seeds ViewStateSeeds()
    {
    // A view with rotation and a fixed perspective camera. The auto flags are off, so the given
    // position, height and azimuth are the values in effect.
    ViewState turned;
    turned.width = 800;
    turned.height = 600;
    turned.viewCenter = Point2<double>(-0.1277583, 51.5073509);
    turned.scaleDenominator = 25000;
    turned.rotation = 33.3;
    turned.perspective = true;
    turned.perspectiveParam.position = Point2<double>(2.2945, 48.8584);
    turned.perspectiveParam.autoPosition = false;
    turned.perspectiveParam.height = 120.5;
    turned.perspectiveParam.autoAzimuth = false;
    turned.perspectiveParam.azimuth = -90;
    // View state seeds have no leading byte. The camera seed is the perspective parameters written
    // alone.
    return {
        { "written_default", Utf8(ViewState().ToXml()) },
        { "written_turned", Utf8(turned.ToXml()) },
        { "written_camera", Utf8(turned.perspectiveParam.ToXml()) },
        // By hand: the other name of the height, numbers in the forms a reader meets, and more
        // than one camera.
        { "by_hand", Utf8("<?xml version='1.0'?>\n<HalvorineViewState width_in_pixels=' +640px' height_in_pixels='480' "
                          "view_center_degrees='1e1,-.5' scale_denominator='inf' perspective='true'>text<!-- c -->"
                          "<HalvorinePerspectiveParam height_in_meters='1e400' field_of_view_degrees='nan'><x/></HalvorinePerspectiveParam>"
                          "<HalvorinePerspectiveParam declination_degrees='45'/></HalvorineViewState>") },
        };
    }

/** An in-memory map of a point, a line of two contours with a sub-type and a polygon with a hole. */
std::unique_ptr<CMemoryMapDataBase> SampleMemoryMap()
    {
    CWritableDataBaseParam param;
    param.projection = WebMercator();
    param.dataSetName = String("Sample & set");
    auto db = std::make_unique<CMemoryMapDataBase>(param);
    uint64_t id = 0;
    // The char16_t array holds a label followed by two NUL-separated attributes.
    const char16_t pointAttributes[] = u"Caf\u00E9 <&>\0desc=Open 'late'\0k=v";
    // sizeof counts every 16-bit unit including the final NUL, so dividing by 2 and subtracting 1
    // passes every unit except that terminator.
    db->InsertPointMapObject(String("pin"), Point(1000, 2000), String(pointAttributes, sizeof pointAttributes / 2 - 1), FeatureInfo(), id, false);
    Outline line;
    // Two contours, one at y = 0 and one at y = 64000. Each runs from (0, y) to (32000, y + 3200).
    for (int y: { 0, 64000 })
        {
        Contour& contour = line.AppendContour();
        contour.AppendPoint(OutlinePoint(0, y));
        contour.AppendPoint(OutlinePoint(32000, y + 3200));
        }
    // The id is reset before each insert, as in HvmsSeeds.
    id = 0;
    // Feature type 100 with a second argument of 5.
    db->InsertMapObject(MapObjectType::KLine, String("road"), line, String("Main Street"), FeatureInfo(FeatureType(100), 5), id, false);
    id = 0;
    db->InsertMapObject(MapObjectType::KPolygon, String("land"), SamplePath(), String("Square"), FeatureInfo(), id, false);
    return db;
    }

Seeds KmlSeeds()
    {
    // What the KML writer makes of a small map, and documents by hand.
    Seeds seeds;
    // The temporary map lives until the end of the full expression, which covers the KML write.
    seeds.push_back({ "written", Written([](OutputStream& out) { SampleMemoryMap()->WriteKml(out); }) });
    const char* const documents[] =
        {
        "<?xml version='1.0'?><kml xmlns='http://www.opengis.net/kml/2.2'><Document><Folder><Document><Placemark>"
            "<styleUrl>#x-ylw-pushpin</styleUrl><name>A</name><ExtendedData><Data name='Type'><value>7</value></Data><Data name='n'/>"
            "</ExtendedData><Point><coordinates>1,2,3\n4,5</coordinates></Point></Placemark></Document></Folder></Document></kml>",
        "<kml><Placemark><Polygon><outerBoundaryIs><LinearRing><coordinates>0,0 0,1 1,1 0,0</coordinates></LinearRing></outerBoundaryIs>"
            "<innerBoundaryIs><LinearRing><coordinates>0.1,0.1 0.5,0.1 0.1,0.5</coordinates></LinearRing></innerBoundaryIs></Polygon>"
            "</Placemark><Placemark><LineString><coordinates>1e999,nan</coordinates></LineString></Placemark></kml>",
        };
    // Hand-written KML documents, with no leading byte, like the written one.
    int index = 0;
    for (const char* document: documents)
        seeds.push_back({ "document_" + std::to_string(index++), Utf8(document) });
    return seeds;
    }

Seeds SqliteMapSeeds()
    {
    // An option byte (bit 0 a clipped search, 1 a condition, 2 an insertion under id 2, 3 with
    // replace, 4 deleting from 0), then a file the SQLite map writes, made small by its smallest page size.
    const std::string name = std::filesystem::temp_directory_path() / "make_corpus_sqlite_map.hvsql";
    Seeds seeds;
    // Kind 0 holds the sample objects in the shared projection. Kind 1 has no projection and no
    // objects.
    for (int kind = 0; kind < 2; kind++)
        {
            {
            CWritableDataBaseParam param;
            param.projection = kind ? nullptr : WebMercator();
            param.dataSetName = String("Sample");
            param.fileName = String(name);
            CSqliteDataBase db(nullptr, &param);
            if (kind == 0)
                {
                const std::unique_ptr<CMemoryMapDataBase> sample = SampleMemoryMap();
                std::vector<std::unique_ptr<MapObject>> objects;
                // Gathers every object of every layer of the sample map, searching with a clip
                // region built from a default Rect.
                for (unsigned i = 0; i < sample->Layers(); i++)
                    sample->FindInLayer(*sample->Layer(i), ClipRegion(Rect()), objects, nullptr);
                db.InsertMapObjects(objects, false);
                }
            // 512 is SQLite's smallest page size. SQLite applies a new page size to an existing
            // database on VACUUM, which also rewrites the file compactly.
            ExecuteSql(db.Connection(), "PRAGMA page_size = 512; VACUUM;");
            }
        MemoryMappedFile file(name);
        const Bytes bytes(file.Data(), file.Data() + file.Length());
        // Option byte 0x03 sets bits 0 and 1, a clipped search with a condition. 0x1F sets all
        // five option bits for the empty file.
        seeds.push_back({ kind ? "empty" : "objects", Join({ uint8_t(kind ? 0x1F : 0x03) }, bytes) });
        }
    // The temporary file is removed once both seeds have been read from it.
    std::filesystem::remove(name);
    return seeds;
    }

Seeds SaxSeeds()
    {
    // An option byte (chunk size in bits 0-3, the event at which the handler fails in 4-7), then
    // the document. The path writer gives one; the others are written by hand.
    Seeds seeds;
    // Option byte 0x03 gives chunk size 3 with 0 in the failure bits.
    seeds.push_back({ "path_xml", Join({ 0x03 }, Written([](OutputStream& out) { SamplePath().WriteAsXml(out); })) });
    const char* const documents[] =
        {
        "<?xml version='1.0' encoding='UTF-8'?>\n<style xmlns='urn:a' xmlns:b='urn:b'><b:layer name='roads' b:min='5'>"
            "<condition>@type = 1</condition><!-- comment --><?target data?></b:layer></style>",
        "<!DOCTYPE doc [<!ENTITY name 'Stra\xC3\x9F" "e'><!ENTITY % p SYSTEM 'x.dtd'>%p;]><doc a='&name;'>&name; &amp; &#x41;&#66;"
            "<![CDATA[<raw> & text]]></doc>",
        "<?xml version='1.0' encoding='ISO-8859-1'?><t>caf\xE9</t>",
        "<!DOCTYPE doc SYSTEM 'external.dtd'><doc>&undeclared;</doc>",
        "<a><b><c><d>\xE6\x97\xA5\xE6\x9C\xAC</d></c></b></a>",
        };
    int index = 0;
    for (const char* document: documents)
        {
        // The expression gives 0x01, 0x15, 0x29, 0x3D and 0x51 for indexes 0 to 4. At index 4, 4 *
        // index = 16 carries into the high bits, so the last document gets chunk size 1 and
        // failure event 5.
        seeds.push_back({ "document_" + std::to_string(index), Join({ uint8_t(0x10 * index + 1 + 4 * index) }, Utf8(document)) });
        index++;
        }
    return seeds;
    }

Seeds SearchSeeds()
    {
    // A request (match-method flags, search text, street, locality, building, post code, a
    // building number and a point), then map objects in map coordinates: a town with a boundary,
    // a street in two pieces, numbered houses and a post code, and two height rasters.
    const auto request = [](uint8_t method, const char* text, const char* street, const char* locality, const char* building,
                            const char* postcode, int number, int x, int y)
        {
        // The request layout the target reads, in order: a method byte, five length-prefixed UTF-8
        // strings, then three signed varints.
        return Written([&](OutputStream& out)
            {
            out.WriteUint8(method);
            for (const char* t: { text, street, locality, building, postcode })
                out.WriteUtf8StringWithLength(std::string(t));
            // The building number is followed by the point's x and y.
            out.WriteInt(number);
            out.WriteInt(x);
            out.WriteInt(y);
            });
        };
    // Builds one object with a single contour that is closed only for polygons. It returns the
    // object's map-coordinate bytes, so objects can be appended one after another.
    const auto object = [](MapObjectType type, const char* layer, uint64_t id, FeatureInfo featureInfo, std::initializer_list<Point> points,
                           const char* label, std::initializer_list<std::pair<const char*, const char*>> attributes)
        {
        CBasicMapObject o(RefCountedString(layer), type, WebMercator(), id, 0);
        o.SetFeatureInfo(featureInfo);
        Contour& contour = o.AppendContour();
        contour.SetClosed(type == MapObjectType::KPolygon);
        for (const Point& p: points)
            contour.AppendPointEvenIfSame(OutlinePoint(p));
        o.SetLabel(String(label));
        for (const auto& [key, value]: attributes)
            o.SetStringAttribute(String(key), String(value));
        return Written([&](OutputStream& out) { o.WriteInMapCoords(out); });
        };
    // A town point at the origin and a boundary square of ±9000 around it, both with the same
    // name.
    Bytes town = Join(object(MapObjectType::KPoint, "place/city", 1, FeatureInfo(LetterFeatureType("tow")), { { 0, 0 } }, "Smallville", { }),
                      object(MapObjectType::KPolygon, "boundary/minor", 2, FeatureInfo(LetterFeatureType("bou"), 8),
                             { { -9000, -9000 }, { 9000, -9000 }, { 9000, 9000 }, { -9000, 9000 } }, "Smallville", { }));
    // The street comes in two pieces that meet at (3000, 1000), which lets the search join them.
    town = Join(town, object(MapObjectType::KLine, "road", 10, FeatureInfo(FeatureType(10)), { { 1000, 1000 }, { 3000, 1000 } }, "High Street", { }));
    town = Join(town, object(MapObjectType::KLine, "road", 11, FeatureInfo(FeatureType(10)), { { 3000, 1000 }, { 6000, 1000 } }, "High Street", { }));
    // A postcode point with an empty label, whose code is only in the pco attribute.
    town = Join(town, object(MapObjectType::KPoint, "postcode", 20, FeatureInfo(LetterFeatureType("pco")), { { 2000, 1100 } }, "",
                             { { "pco", "SV1 2AB" } }));
    // Triangular buildings for house numbers 2, 4, 6 and 10, so 8 is missing. For n = 4 the
    // corners are (2000, 1300), (2200, 1300) and (2200, 1500).
    for (int n: { 2, 4, 6, 10 })
        town = Join(town, object(MapObjectType::KPolygon, "building", uint64_t(30 + n), FeatureInfo(LetterFeatureType("bui")),
                                 { { 500 * n, 1300 }, { 500 * n + 200, 1300 }, { 500 * n + 200, 1500 } }, "",
                                 { { "addr:housenumber", std::to_string(n).c_str() }, { "addr:street", "High Street" } }));
    // A 2 by 2 raster whose bytes run 20, 21, …. ByteCount differs between the 16-bit and 8-bit
    // types, so the 16-bit one gets more bytes.
    const auto raster = [](const char* layer, BitmapType type)
        {
        CBasicArrayMapObject array(RefCountedString(layer), WebMercator(), 50, int64_t(0));
        array.WritableBitmap() = Bitmap(type, 2, 2, 0, nullptr);
        for (uint64_t i = 0; i < array.WritableBitmap().ByteCount(); i++)
            array.WritableBitmap().Data()[i] = uint8_t(20 + i);
        // 100 map units per cell, so a 200-unit square contour covers the raster.
        array.WritableBitmapTransform() = AffineTransform(100, 0, 0, 100, 0, 0);
        Contour& contour = array.AppendContour();
        contour.SetClosed(true);
        for (const Point& p: { Point(0, 0), Point(200, 0), Point(200, 200), Point(0, 200) })
            contour.AppendPointEvenIfSame(OutlinePoint(p));
        return Written([&](OutputStream& out) { array.WriteInMapCoords(out); });
        };
    // Each seed starts with a request. The first three are followed by the town's objects and the
    // last by nothing. The heights seed adds both rasters after the town.
    return
        {
        { "town_building", Join(request(0x36, "High", "High Street", "Smallville", "4", "", 8, 100, 100), town) },
        { "postcode_interpolated", Join(request(0x3F, "Smal", "High St", "", "8", "SV1 2AB", 8, 2000, 1000), town) },
        { "heights", Join(Join(Join(request(0x11, "high", "High Street", "", "", "", 3, 50, 50), town),
                               raster("terrain-height-metres", K16BitMonoBitmap)), raster("terrain-height-feet", K8BitMonoBitmap)) },
        { "empty", request(0, "", "", "", "", "", 0, 0, 0) },
        };
    }

Seeds StreamSeeds()
    {
    // A configuration byte, a program length byte, the program (operations with bit 7 set take
    // the next byte as their argument), then the data that the program's readers read.
    const Bytes data = Written([](OutputStream& out)
        {
        // Each value is written in the order the program below reads it, so every reader meets the
        // kind of data it expects.
        out.WriteUint8(0x7F);
        out.WriteUint16(0x1234);
        out.WriteUint16LE(0x1234);
        out.WriteUint32(0xDEADBEEF);
        out.WriteUint32LE(0xDEADBEEF);
        out.WriteFloat(1.5f);
        out.WriteDouble(-2.25);
        out.WriteUint(uint64_t(300));
        out.WriteInt(int64_t(-70000));
        out.WriteUint(uint64_t(4000000000));
        out.WriteInt(int64_t(-5));
        out.WriteUtf8StringWithLength(std::string("Stra\xC3\x9F" "e"));
        out.WriteUtf8StringWithLength(String("caf\u00E9"));
        out.WriteString(String("text"));
        out.WriteNullTerminatedString(String("nul"));
        // "line one\n" and "line two\n" are 9 bytes each, 18 in all, and give the two line reads
        // something to split.
        out.Write(reinterpret_cast<const uint8_t*>("line one\nline two\n"), 18);
        });
    // The target's operations: 0 uint8, 1/2 uint16, 3/4 uint32, 10 float, 12 double, 14 varint,
    // 15 zigzag, 16 varint of 32 bits, 17 zigzag of 32 bits, 18 UTF-8 with length, 20 string,
    // 23 NUL-terminated, 26 a line (argument: the room), 27 seek (argument - 8), 28 skip.
    const Bytes program = { 0, 1, 2, 3, 4, 10, 12, 14, 15, 16, 17, 18, 18, 20, 23, 0x80 | 26, 40, 0x80 | 26, 40,
                            0x80 | 27, 8, 0x80 | 24, 16, 0x80 | 28, 2, 0x80 | 30, 4, 25 };
    // Configuration byte 0 followed by the program length. The program has 28 bytes, so the length
    // fits in one byte.
    const Bytes head = { 0, uint8_t(program.size()) };
    return
        {
        { "every_reader", Join(Join(head, program), data) },
        { "every_reader_chunks_of_3", Join(Join({ 2 | 8, uint8_t(program.size()) }, program), data) },
        };
    }

Seeds TextSeeds()
    {
    // The text fuzzer splits its bytes in two halves, read as UTF-8.
    using namespace std::string_literals;
    // The "s literals keep the embedded NULs of the third text. Text seeds have no leading byte.
    const std::string texts[] =
        {
        "12.5e3 -0x1F"s, "12pt 3.5mm "s, "The Anchor\0name=The Anchor;Inn\0ref=A1"s, "Main Street main*"s,
        "St\xC3\xA9phane \xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1"s, "SGVsbG8sIHdvcmxkIQ=="s, "one, two; three-four five"s,
        };
    Seeds seeds;
    int index = 0;
    for (const std::string& text: texts)
        seeds.push_back({ "text_" + std::to_string(index++), Utf8(text) });
    return seeds;
    }

Seeds MapFileSeeds()
    {
    // The first byte holds the target's options: 0 reads from memory on the heap, 0x11 through
    // small chunks into an arena, 0x0A for geometry with clipping.
    using namespace HalvorineTest;
    Seeds seeds;
    // Each hand-made file gets option byte 0, the heap read.
    for (const auto& [name, bytes]: HandMadeFiles())
        seeds.push_back({ "hand_made_" + name, Join({ 0 }, bytes) });

    // Maps from the independent writer: something of every table and record kind.
    MapFileDescription map;
    map.global.dataSetName = "Seed";
    map.projection = MapFileProjection();
    map.strings = std::vector<std::string> { "alpha", "beta", "gamma" };
    // A single palette of two colours.
    map.palettes = std::vector<std::vector<uint32_t>> { { 0xFF0000FF, 0xFF00FF00 } };
    map.lowResolutionLevels = std::vector<int32_t> { 10 };
    // A tree capacity of 2 forces the six roads to spread over several tree nodes.
    map.tree.capacity = 2;
    MapFileLayer& roads = map.layers.emplace_back("road/minor");
    roads.full.contentFlags = 2;
    for (int32_t i = 0; i < 6; i++)
        {
        MapFileObject& road = roads.full.objects.emplace_back(MapFileObject::Line({ { i * 900, 0 }, { i * 900 + 300, 400 }, { i * 900 + 500, 100 } }));
        road.deltaCoded = i % 2 == 0;
        road.featureInfo = 0x1C9u + uint32_t(i);
        // The 19 bytes are "Road" (4), a NUL (1), "highway=minor" (13) and the literal's own
        // terminating NUL (1).
        road.attributes = std::string("Road\0highway=minor", 19);
        // Each road refers to one of the three strings, cycling 0, 1, 2.
        road.stringReferences = { uint32_t(i % 3) };
        }
    // One low-resolution level holding a single line across the span of the six roads.
    roads.lowResolution.emplace_back().objects = { MapFileObject::Line({ { 0, 0 }, { 4500, 400 } }) };
    MapFileLayer& areas = map.layers.emplace_back("water");
    // A polygon of two contours, a multi-point and a single point.
    areas.full.objects = { MapFileObject::Polygon({ { { 0, 0 }, { 500, 0 }, { 500, 500 } }, { { 100, 100 }, { 200, 100 }, { 200, 200 } } }),
                           MapFileObject::Points({ { 10, 10 }, { 20, 20 }, { 30, 10 } }), MapFileObject::Point(42, 42) };
    areas.full.objects[0].countWidth = 2;
    // Four arrays with formats 0 to 3. bytesPerValue alternates 1, 2, 1, 2, and values holds
    // bytesPerValue × 6 bytes of one repeated filler.
    for (uint32_t format = 0; format < 4; format++)
        {
        MapFileArray array { format, 1 + format % 2, 3, 2, 0, { }, { } };
        array.values.assign(size_t(array.bytesPerValue) * 6, uint8_t(format * 7 + 1));
        areas.full.objects.push_back(MapFileObject::Array({ 0, 0, 600, 400 }, array));
        }
    // Route table 11 with three profiles. Its blocks carry version 2 for the first two and 1 for
    // the last.
    MapFileRouteTable& hierarchy = map.routeTables.emplace_back(11);
    for (unsigned b = 0; b < 3; b++)
        {
        MapFileRouteBlock& block = hierarchy.blocks.emplace_back();
        block.profile = StoredRouteProfile("p" + std::to_string(b));
        block.version = b < 2 ? 2 : 1;
        block.layer.objects = { MapFileObject::Line({ { int32_t(b) * 100, 0 }, { int32_t(b) * 100 + 50, 50 } }) };
        }
    MapFileRouteTable& compact = map.routeTables.emplace_back(18);
    compact.blocks.emplace_back().layer.objects = { MapFileObject::Line({ { 0, 0 }, { 9, 9 } }) };
    // The same description behind three option bytes: 0, 0x11 and 0x0A.
    seeds.push_back({ "writer_every_table", Join({ 0 }, WriteMapFile(map).bytes) });
    seeds.push_back({ "writer_every_table_chunked_arena", Join({ 0x11 }, WriteMapFile(map).bytes) });
    seeds.push_back({ "writer_every_table_geometry_clipped", Join({ 0x0A }, WriteMapFile(map).bytes) });

    // A copy set to version 4.2 with point format 2 and no route tables. The water layer gets an
    // explicit tree whose leaves refer to its seven objects.
    MapFileDescription old = map;
    old.majorVersion = 4;
    old.minorVersion = 2;
    old.global.pointFormat = 2;
    old.routeTables.clear();
    old.layers[1].full.tree = MapFileNode { { 100, 300, 600 }, { MapFileNode { { }, { }, false, { 0 } }, MapFileNode { { }, { }, true, { } },
                                                                  MapFileNode { { }, { }, false, { 1, 2 } } }, false, { 3, 4, 5, 6 } };
    seeds.push_back({ "writer_version_4_2_whole_metres", Join({ 0 }, WriteMapFile(old).bytes) });

    // A copy at version 7.1 with five-byte positions and flags 7. It has only route table 17, at
    // version 3 with four leading bytes.
    MapFileDescription wide = map;
    wide.majorVersion = 7;
    wide.minorVersion = 1;
    wide.positionWidth = 5;
    wide.flags = 7;
    wide.routeTables.clear();
    MapFileRouteTable& expanded = wide.routeTables.emplace_back(17);
    expanded.version = 3;
    expanded.leading = { 1, 2, 3, 4 };
    for (unsigned b = 0; b < 2; b++)
        {
        MapFileRouteBlock& block = expanded.blocks.emplace_back();
        block.profile = StoredRouteProfile("t" + std::to_string(b));
        block.layer.objects = { MapFileObject::Point(int32_t(b), 5) };
        }
    seeds.push_back({ "writer_version_7_1_wide_positions", Join({ 0x01 }, WriteMapFile(wide).bytes) });

    // A copy whose projection is given as type 10 with proj4 text. It has only route table 16,
    // with a single point block.
    MapFileDescription proj4 = map;
    proj4.projection->type = 10;
    proj4.projection->proj4 = "+proj=robin +lon_0=0 +datum=WGS84";
    proj4.routeTables.clear();
    MapFileRouteTable& tiled = proj4.routeTables.emplace_back(16);
    tiled.leading = { 0, 0 };
    tiled.blocks.emplace_back().profile = StoredRouteProfile("x");
    tiled.blocks.back().layer.objects = { MapFileObject::Point(1, 1) };
    seeds.push_back({ "writer_proj4_text_tiled_routes", Join({ 0 }, WriteMapFile(proj4).bytes) });
    return seeds;
    }

Seeds TextIndexSeeds()
    {
    // The first byte holds the target's options: bit 1 lower-case search texts, bit 5 a whole map
    // file; then the search text with its length, then for an index alone its 4-byte position.
    using namespace HalvorineTest;
    // Builds options, text length and text, then data. The length is one byte, so texts must be at
    // most 255 bytes.
    auto input = [](uint8_t aOptions, const std::string& aText, const Bytes& aData)
        {
        Bytes bytes { aOptions, uint8_t(aText.size()) };
        bytes.insert(bytes.end(), aText.begin(), aText.end());
        return Join(bytes, aData);
        };
    // Puts the position in front of the data as four bytes, high byte first, keeping only its low
    // 32 bits. For example, 0x00012345 becomes 00 01 23 45.
    auto at = [](uint64_t aPosition, const Bytes& aData)
        {
        return Join({ uint8_t(aPosition >> 24), uint8_t(aPosition >> 16), uint8_t(aPosition >> 8), uint8_t(aPosition) }, aData);
        };

    // A small town from the independent writer: places, a postcode, streets and both indexes.
    MapFileDescription map;
    map.layers.emplace_back("place/town").full.objects = { MapFileObject::Point(0, 0) };
    map.layers[0].full.objects[0].attributes = "Smallville";
    map.layers.emplace_back("postcode").full.objects = { MapFileObject::Point(20, 11) };
    // The 12 bytes are an empty label, a NUL, then the 11 bytes of "pco=SV1 2AB", with no trailing
    // NUL.
    map.layers[1].full.objects[0].attributes = std::string("\0pco=SV1 2AB", 12);
    MapFileLayer& roads = map.layers.emplace_back("road/residential");
    for (const char* name: { "High Street", "Hohe Straße", "Mill Lane" })
        {
        // Road k runs from (10, 10k) to (60, 10), so all three roads share their end point.
        roads.full.objects.push_back(MapFileObject::Line({ { 10, int32_t(roads.full.objects.size()) * 10 }, { 60, 10 } }));
        roads.full.objects.back().attributes = name;
        }
    MapFileTextIndex& index = map.textIndex.emplace();
    index.attributeNames = { "pco", "name:en" };
    index.nodeValues = true;
    auto ref = [](unsigned aLayer, size_t aObject) { return MapFileObjectRef::InLayer(aLayer, aObject); };
    // Two entries share the text "high street" but differ in their numbers and in the road they
    // refer to.
    index.entries = { { 0, 0, u"smallville", { }, { ref(0, 0) } }, { 1, 1, u"sv1 2ab", { }, { ref(1, 0) } },
                      { 2, 0, u"high street", { }, { ref(2, 0) } }, { 2, 0, u"hohe straße", { }, { ref(2, 1) } },
                      { 2, 2, u"high street", { }, { ref(2, 1) } }, { 2, 0, u"mill lane", { }, { ref(2, 2) } } };
    map.streetIndex = MapFileStreetIndex({ { ref(2, 0), 2, { ref(0, 0) }, { ref(1, 0) } }, { ref(2, 1), 2, { ref(0, 0) }, { } } });
    const MapFile file = WriteMapFile(map);
    Seeds seeds;
    // Option 0x20 treats the data as a whole map file. The second seed searches for the town name.
    seeds.push_back({ "writer_town_map_file", input(0x20, "high street", file.bytes) });
    seeds.push_back({ "writer_town_map_file_chunked", input(0x30, "smallville", file.bytes) });
    // Index-only seeds put the index table's position in front of the file. The search text spells
    // out the letter that the stored text writes as ß.
    seeds.push_back({ "writer_text_index", input(0x02, "hohe strasse", at(file.layout.TablePosition(8), file.bytes)) });
    seeds.push_back({ "writer_street_index_one_level", input(0x04, "", at(file.layout.TablePosition(19), file.bytes)) });

    // A copy with five-byte positions and node texts of at most one unit, so the index has one
    // node per character.
    MapFileDescription wide = map;
    wide.positionWidth = 5;
    wide.textIndex->maxNodeText = 1;
    const MapFile wideFile = WriteMapFile(wide);
    // The search text swaps two letters of a stored street name.
    seeds.push_back({ "writer_text_index_wide_unit_nodes", input(0x13, "hihg street", at(wideFile.layout.TablePosition(8), wideFile.bytes)) });

    // A hand-made chain of nodes "a" under layer 0's labels.
    std::vector<HandMadeIndexNode> chain { { "", { }, { 1 }, { }, 0 }, { std::string("\0\0", 2), { }, { }, { }, 0 } };
    for (uint64_t i = 0; i < 12; i++)
        {
        // Set before the push, so the child index is that of the node about to be appended. The 12
        // "a" nodes become a straight chain.
        chain.back().children = { chain.size() };
        // Each node holds the value 1000 + i. The last field counts down from 12 to 1.
        chain.push_back({ "a", { 1000 + i }, { }, { }, uint32_t(12 - i) });
        }
    // The index starts at position 0 because the data is the hand-made index alone.
    seeds.push_back({ "hand_made_chain", input(0x02, "aaaa", at(0, HandMadeTextIndex({ "name" }, chain, true))) });
    return seeds;
    }

Seeds TextureSeeds()
    {
    // A serialised image, then the steering bytes: flags (1 ramp, 2 pattern, 4 mask, 8 and 16 cut
    // the tests to the bitmap), paint alpha, clip left, top, right, bottom, position x and y, and
    // the transform's six numbers, each a kind byte and two bytes (kind 0: 256ths).
    auto image = [](BitmapType type, int width, int height, std::shared_ptr<Palette> palette)
        {
        // A fresh bitmap with the given palette. An 8-bit palette image with three colours will
        // have byte values beyond the palette.
        Bitmap b(type, width, height, 0, std::move(palette));
        // i * 37 is a multiple of 5 exactly when i is, so every fifth byte is 0. The rest are i *
        // 91 mod 256, for example 91 for i = 1.
        for (uint64_t i = 0; i < b.ByteCount(); i++)
            b.Data()[i] = uint8_t(i * 37 % 5 == 0 ? 0 : i * 91 % 256);
        return Written([&](OutputStream& out) { b.Write(out); });
        };
    auto steering = [](uint8_t flags, std::initializer_list<int16_t> numbers)
        {
        // The flags, then alpha 200, a clip of left 2, top 3, right 45 and bottom 44, and a
        // position of (10, 12).
        Bytes bytes = { flags, 200, 2, 3, 45, 44, 10, 12 };
        // Each number becomes kind byte 0 followed by its 16 bits, high byte first. For example,
        // -110 is 0xFF92, which gives 0, 0xFF, 0x92.
        for (const int16_t n: numbers)
            bytes.insert(bytes.end(), { 0, uint8_t(uint16_t(n) >> 8), uint8_t(n) });
        return bytes;
        };
    // In 256ths, 230 is about 0.898 and ±110 about 0.43.
    const auto turned = { int16_t(230), int16_t(110), int16_t(-110), int16_t(230), int16_t(0), int16_t(0) };
    // In 256ths, 1200 is 4.6875, -512 is -2 and 256 is 1.
    const auto enlarged = { int16_t(1200), int16_t(300), int16_t(-300), int16_t(1200), int16_t(-512), int16_t(256) };
    // Three colours, so bytes from 3 to 255 in the palette image have no entry.
    const auto palette = std::make_shared<Palette>(Palette { Color(0), Color(0xFF0000FF), Color(0x80008000) });
    // The flags are 0, 4 | 8, 1, 16, 2 and 8 | 16, so each flag appears in at least one seed.
    return {
        { "coverage_turned", Join(image(K8BitMonoBitmap, 30, 20, nullptr), steering(0, turned)) },
        { "coverage_enlarged_masked", Join(image(K8BitMonoBitmap, 7, 5, nullptr), steering(4 | 8, enlarged)) },
        { "ramp_enlarged", Join(image(K8BitMonoBitmap, 6, 6, nullptr), steering(1, enlarged)) },
        { "palette_short", Join(image(K8BitPaletteBitmap, 9, 4, palette), steering(16, turned)) },
        { "pattern_without_ramp", Join(image(K8BitMonoBitmap, 4, 4, nullptr), steering(2, turned)) },
        { "colour32", Join(image(K32BitColorBitmap, 5, 5, nullptr), steering(8 | 16, turned)) },
        };
    }

/** Every built-in profile, and one with a vehicle, overrides and gradients on custom road types. */
std::vector<RouteProfile> SeedProfiles()
    {
    std::vector<RouteProfile> profiles;
    // Every profile type from 0 to 4, followed by a sixth car-based profile with its own settings.
    for (int type = 0; type <= 4; type++)
        profiles.emplace_back(RouteProfileType(type));
    RouteProfile& truck = profiles.emplace_back(RouteProfileType::KCar);
    // The name has quotes, an ampersand and spaces for the XML writer to handle.
    truck.name = "truck 'heavy' & wide";
    truck.vehicleType.weight = 18;
    truck.vehicleType.height = 3.9;
    truck.vehicleType.hazMat = true;
    // The bitwise OR keeps the car's existing access flags and adds the two extra ones.
    truck.vehicleType.accessFlags |= VehicleType::KOther | VehicleType::KEmergencyVehicle;
    // An override for road type 12 only.
    truck.restrictionOverride[12] = VehicleType::KObeysOneWay | VehicleType::KMotorVehicle;
    truck.CopyWeights(0, 40);
    truck.gradientBonus[5] = -2.5;
    truck.tollPenalty = 0.75;
    truck.shortest = true;
    return profiles;
    }

Seeds RouteProfileXmlSeeds()
    {
    // A steering byte (chunk size), then the document.
    Seeds seeds;
    // Names are cut at the first space, so the last profile becomes "writer_truck". A name with no
    // space is kept whole because find returns npos.
    for (const RouteProfile& profile: SeedProfiles())
        seeds.push_back({ "writer_" + profile.name.substr(0, profile.name.find(' ')),
                          Join({ 2 }, Written([&](OutputStream& out) { profile.WriteAsXml(out); })) });
    seeds.push_back({ "hand_made_all_elements", Join({ 5 }, Utf8("<?xml version='1.0'?>\n<HalvorineRouteProfile obey_one_way='yes' "
        "shortest_by_time='true'><vehicle type='all'/><vehicle length='12' hazmat='no'/><road type='custom3' speed='7.5e0' "
        "obey_one_way='no'><override type='emergency'/><override type='other'/></road><gradients_apply_to type='all'/>"
        "<gradient type='DOWN2' bonus='-1'/><unknown><road/></unknown></HalvorineRouteProfile>")) });
    return seeds;
    }

Seeds RouteParamSeeds()
    {
    // A steering byte (chunk size), then the request.
    Seeds seeds;
    const std::vector<RouteProfile> profiles = SeedProfiles();
    // A step of 5 over the six profiles picks only index 0 and index 5, the car-based one.
    for (size_t i = 0; i < profiles.size(); i += 5)
        {
        RouteParam param;
        param.profile = profiles[i];
        param.profileIndex = unsigned(i);
        RoutePointInternal start;
        start.point = Point(-123456, 654321);
        // Each point starts as a copy of the one before it. The end point therefore keeps the via
        // point's heading and adds location matching.
        RoutePointInternal via = start;
        via.point = Point(1000, 2000);
        via.headingInDegrees = 90;
        via.headingVector = Point(1024, 0);
        RoutePointInternal end = via;
        end.locationMatchParam = { 10, 0, 250 };
        param.routePoints = { start, via, end };
        param.iterations = 50;
        // The best-route flag is set only for the last profile and the fixed-end flag only for the
        // first, so each flag is seen both on and off.
        param.bestRoute = i > 0;
        param.endFixed = i == 0;
        // The steering bytes are 1 and 6.
        seeds.push_back({ "writer_" + std::to_string(i), Join({ uint8_t(1 + i) }, Written([&](OutputStream& out) { param.Write(out); })) });
        }
    RouteParam empty;
    // A default request with no route points, behind chunk byte 0.
    seeds.push_back({ "writer_no_points", Join({ 0 }, Written([&](OutputStream& out) { empty.Write(out); })) });
    return seeds;
    }

Seeds ScriptSeeds()
    {
    // Rule scripts, written by hand: an even first byte runs one on the interpreter alone, an odd
    // one as a script rule with the whole script API.
    const char* const scripts[] =
        {
        "var x = 1 + 2 * 3; result = x / 2.0",
        "def f(n) { if (n <= 1) { return 1 } return n * f(n - 1) } result = f(5)",
        "var s = \"a\"; for (var i = 0; i < 4; ++i) { s += \"${i}\" } m[s] = s.size(); m.erase(\"x\")",
        "global g; if (is_var_undef(g)) { g = 0u } g += 1; while (g < 10) { ++g; if (g == 5) { break } }",
        "def g(int x) { 1 } def g(unsigned_int x) { 2 } result = g(1) + g(1u) + to_int(\"7\") + (1 << 3 | 0x10)",
        };
    const char* const rules[] =
        {
        "var h = in(\"highway\"); if (!is_var_undef(h) && h == \"primary\") { layer = \"road\"; set_feature_type(\"primary road\") } commit(\"\", \"\", LINE)",
        "attrib[\"name\"] = in(\"lanes\", 1); copy(\"osm_\", \"*\"); set(\"k\", 2.5); object_type = POLYGON; commit()",
        "start_group(); set_one_way(); set_osm_speed_limit(\"30 mph\"); commit(\"a\"); end_group(); set_level(-1); set_public_access(0); commit(\"b\", \"\", POINT)",
        "if (exists(\"@filename\")) { attrib[\"f\"] = filename() + to_string(size()) + to_string(is_osm_node()) + to_string(dbf_record_count(\"x\")) }",
        };
    Seeds seeds;
    int index = 0;
    // Plain interpreter scripts get byte 0 and rules get byte 1. Both counters restart at 0, so
    // the names stay distinct through their prefixes.
    for (const char* script: scripts)
        seeds.push_back({ "script_" + std::to_string(index++), Join({ 0 }, Utf8(script)) });
    index = 0;
    for (const char* script: rules)
        seeds.push_back({ "rule_" + std::to_string(index++), Join({ 1 }, Utf8(script)) });
    return seeds;
    }

Seeds RoadTypeSeeds()
    {
    // A steering byte (chunk size, bit 3 the reverse index), a version byte (7.9, 8.3, 8.4), then the type.
    Seeds seeds;
    Router::TExtendedRoadType plain(FeatureInfo(FeatureType(10)));
    // The word of feature type 4 with three flags set by bitwise OR.
    Router::TExtendedRoadType limited(FeatureInfo::FromWord(FeatureInfo(FeatureType(4)).Word() | FeatureInfo::KOtherAccessRestrictedFlag |
                                                           FeatureInfo::KOneWayFlag | FeatureInfo::KTollFlag));
    limited.reverseIndex = 300;
    limited.maxHeight = 3.8f;
    limited.maxWeight = 7.5f;
    // 37 << 2 is 148, combined here with the two named flags.
    limited.flags = Router::TExtendedRoadType::KHazMatForbiddenFlag | Router::TExtendedRoadType::KCustomRoadTypeFlag | (37 << 2);
    for (const bool reverse: { false, true })
        {
        // The steering byte is 2, or 10 when the reverse index is written, because bit 3 marks the
        // reverse index.
        const uint8_t steering = uint8_t((reverse ? 8 : 0) | 2);
        const std::string suffix = reverse ? "_with_reverse" : "";
        // The second byte gives the version to read with. The limited type is also read as version
        // byte 1, and the plain type as version byte 0, from the same writer output.
        seeds.push_back({ "writer_plain" + suffix, Join({ steering, 2 }, Written([&](OutputStream& out) { plain.WriteSerialized(out, reverse); })) });
        seeds.push_back({ "writer_limited" + suffix, Join({ steering, 2 }, Written([&](OutputStream& out) { limited.WriteSerialized(out, reverse); })) });
        seeds.push_back({ "old_hazmat_byte" + suffix, Join({ steering, 1 }, Written([&](OutputStream& out) { limited.WriteSerialized(out, reverse); })) });
        seeds.push_back({ "old_arc_flags" + suffix, Join({ steering, 0 }, Written([&](OutputStream& out) { plain.WriteSerialized(out, reverse); })) });
        }
    return seeds;
    }

Seeds AStarTablesSeeds()
    {
    // The network the engine builds from the target's own roads, as the engine writes it: both
    // tables, table 10 alone (road types and lights then come from the roads and signals), and a
    // table 12 that ends after its lights.
    const std::unique_ptr<HalvorineTest::AStarTableDataBase> roads = HalvorineFuzz::AStarFuzzDataBase(nullptr, 0);
    AStar::CRouteInfo network(nullptr, { roads.get() }, false, false, nullptr, nullptr);
    const HalvorineTest::WrittenAStarTables written = HalvorineTest::WriteAStarTables(network);
    const Bytes& table10 = written.table10;
    const Bytes& table12 = written.table12;
    // Table 12's lights end after three varints and one gap per light.
    MemoryInputStream in(table12.data(), int64_t(table12.size()));
    in.ReadUint();
    in.ReadUint();
    for (uint64_t lights = in.ReadUint(); lights; lights--)
        in.ReadUint();
    // The prefix of table 12 up to and including its lights.
    const Bytes lightsOnly(table12.begin(), table12.begin() + in.Position());
    // std::nullopt gives an input with no table 12 at all.
    return {
        { "engine_both_tables", HalvorineFuzz::AStarFuzzInput(table10, table12) },
        { "engine_table10_only", HalvorineFuzz::AStarFuzzInput(table10, std::nullopt) },
        { "engine_table12_lights_only", HalvorineFuzz::AStarFuzzInput(table10, lightsOnly) },
        };
    }

Seeds ChTablesSeeds()
    {
    // A small grid contracted for cars and for walking, in each table with each position width,
    // arc ids as feature words and as text, with restriction lists.
    HalvorineTest::ChGraph graph = HalvorineTest::ChGridGraph(6, 5, 3, 0.3);
    for (size_t i = 0; i < graph.arcs.size(); i++)
        graph.arcs[i].restrictionList = uint32_t(i % 3);
    Seeds seeds;
    // Three tables times two position widths gives six seeds.
    for (const unsigned table: { 11u, 14u, 16u })
        for (const unsigned width: { 4u, 5u })
            {
            std::vector<HalvorineTest::ChSection> sections;
            for (const RouteProfileType type: { RouteProfileType::KCar, RouteProfileType::KWalk })
                {
                HalvorineTest::ChSection& section = sections.emplace_back();
                section.profileXml = HalvorineTest::ChProfileXml(RouteProfile(type));
                // Each section holds the profile's XML and the grid contracted under that same
                // profile.
                section.hierarchy = HalvorineTest::ChContract(graph, Router::TProfileInternal(RouteProfile(type), nullptr, nullptr));
                // The packed values are (7 << 3) | 1 = 57, 58 and (9 << 3) | 4 = 76.
                section.restrictionLists = { { (7 << 3) | 1 }, { (7 << 3) | 2, (9 << 3) | 4 } };
                // Arc ids are written as text only in the five-byte files.
                section.arcIdsAsText = width == 5;
                }
            HalvorineTest::MapFileDescription map;
            map.positionWidth = width;
            map.projection = HalvorineTest::MapFileProjection();
            HalvorineTest::MapFileLayer& roads = map.layers.emplace_back("road");
            for (const HalvorineTest::ChArc& arc: graph.arcs)
                roads.full.objects.push_back(HalvorineTest::MapFileObject::Line(arc.geometry));
            // Table 16 is written as tiles and only the first tile is kept. The other tables are
            // written as one file.
            const HalvorineTest::ChMapFile file = table == 16 ? HalvorineTest::WriteChTiles(map, 5, sections).front()
                                                              : HalvorineTest::WriteChMapFile(map, table, sections);
            // These seeds have no leading byte, so the file bytes are the whole seed.
            seeds.push_back({ "table" + std::to_string(table) + "_width" + std::to_string(width), file.file.bytes });
            }
    return seeds;
    }

Seeds CompactTablesSeeds()
    {
    // A square of two-way roads with a one-way spur and a turn restriction, with every node and
    // without the last backward node, and one with header bytes that readers skip.
    const uint32_t road = FeatureInfo(FeatureType(10)).Word();
    const uint32_t oneWay = road | FeatureInfo::KOneWayFlag;
    HalvorineTest::TeGraph graph;
    graph.roadTypes = { { road, 1, { }, 0 }, { road, 0, { }, 0 }, { oneWay, 3, { 3.5f, 0, 0, 0, 4, 0, 0 }, 1 },
                        { oneWay | (1u << 26), 2, { }, 0 } };
    const std::vector<std::vector<HalvorineTest::MapFilePoint>> lines =
        { { { 0, 0 }, { 3200, 0 } }, { { 0, 0 }, { 0, 3200 } }, { { 0, 3200 }, { 1600, 3300 }, { 3200, 3200 } },
          { { 3200, 3200 }, { 3200, 0 } }, { { 3200, 0 }, { 6400, 0 } } };
    // The third road gets 101 rather than 100. The fifth road, the spur from (3200, 0) to (6400,
    // 0), gets 2 in its next field.
    for (size_t k = 0; k < lines.size(); k++)
        graph.roads.push_back({ lines[k], k == 2 ? 101u : 100u, k == 4 ? 2u : 0u, std::nullopt });
    // Each road gives two arcs, 2k and 2k + 1, and n ^ 1 is the other arc of the same road.
    graph.arcs.resize(lines.size() * 2);
    // Links arc n to every arc t whose node is at the same position as that of n ^ 1, except n ^ 1
    // itself. Arc 9 is marked as against the one-way, arcs from arc 2 as restricted turns, and
    // targets divisible by 3 as junction turns.
    for (size_t n = 0; n < graph.arcs.size(); n++)
        for (size_t t = 0; t < graph.arcs.size(); t++)
            if (t != (n ^ 1) && graph.NodePosition(t) == graph.NodePosition(n ^ 1))
                graph.arcs[n].push_back({ t, t == 9 ? HalvorineTest::KTeAgainstOneWay : (n == 2 ? HalvorineTest::KTeRestrictedTurn : 0u),
                                          uint8_t(t % 3 == 0 ? HalvorineTest::KTeJunctionTurn : 0) });
    HalvorineTest::MapFileDescription map;
    map.projection = HalvorineTest::MapFileProjection();
    Seeds seeds;
    seeds.push_back({ "square", HalvorineTest::WriteTable18MapFile(map, graph).file.bytes });
    HalvorineTest::TeTableOptions extra;
    extra.headerExtra = { 1, 2, 3, 4 };
    // The same graph with four extra header bytes that the readers skip.
    seeds.push_back({ "square_longer_header", HalvorineTest::WriteTable18MapFile(map, graph, extra).file.bytes });
    // Removes arc 9 and then every link to it, so no arc refers to a missing one. Nine arcs
    // remain.
    graph.arcs.pop_back();
    for (std::vector<HalvorineTest::TeArc>& arcs: graph.arcs)
        std::erase_if(arcs, [](const HalvorineTest::TeArc& aArc) { return aArc.target == 9; });
    seeds.push_back({ "square_odd_node_count", HalvorineTest::WriteTable18MapFile(map, graph).file.bytes });
    return seeds;
    }

Seeds TechTablesSeeds()
    {
    // A small grid with hub labels in table 15 of each header form, and in one tile of table 17.
    const HalvorineTest::TechGraph grid = HalvorineTest::TechGridGraph(4, 1, 0.25);
    HalvorineTest::MapFileDescription map;
    map.projection = HalvorineTest::MapFileProjection();
    // One section: the car profile's XML and the grid contracted with hub labels.
    const HalvorineTest::TechSection section { HalvorineTest::ChProfileXml(RouteProfile(RouteProfileType::KCar)),
                                               HalvorineTest::TechContract(grid, true) };
    Seeds seeds;
    for (const unsigned version: { 2u, 3u, 4u })
        {
        HalvorineTest::TechTableOptions options;
        options.version = version;
        // Versions 3 and 4 carry hub labels and version 2 does not.
        options.hubLabels = version >= 3;
        options.profileLength = HalvorineTest::TechProfileLength::KMapFileString;
        seeds.push_back({ "grid_15_v" + std::to_string(version), HalvorineTest::WriteTable15MapFile(map, { section }, options).file.bytes });
        }
    HalvorineTest::TechTableOptions tiled;
    tiled.profileLength = HalvorineTest::TechProfileLength::KMapFileString;
    tiled.headerExtra = { 1, 2, 3 };
    // Only the first of the tile files is kept as a seed.
    seeds.push_back({ "grid_17", HalvorineTest::WriteTable17MapFiles(map, 0, { section }, tiled).front().file.bytes });
    return seeds;
    }

Seeds TurnExpandedTablesSeeds()
    {
    // Route table 13 of a square of two-way roads with a one-way spur, its turns restricted,
    // against the one-way and plain; with and without the trailing strings, and empty.
    const uint32_t road = FeatureInfo(FeatureType(10)).Word();
    const uint32_t oneWay = road | FeatureInfo::KOneWayFlag;
    const std::vector<uint32_t> types { road, oneWay, oneWay | (1u << 26) };
    const std::vector<std::pair<Point, Point>> lines { { { 0, 0 }, { 3200, 0 } }, { { 0, 0 }, { 0, 3200 } }, { { 0, 3200 }, { 3200, 3200 } },
                                                       { { 3200, 3200 }, { 3200, 0 } }, { { 3200, 0 }, { 6400, 0 } } };
    auto table = [&](bool aStrings, bool aEmpty)
        {
        return Written([&](OutputStream& aOut)
            {
            // Ten nodes, or none for the empty table.
            const size_t count = aEmpty ? 0 : lines.size() * 2;
            aOut.WriteUint(uint64_t(0));
            aOut.WriteUint(uint64_t(count));
            // Even nodes start at the first point of their line and odd nodes at the second. For
            // example, node 3 starts at (0, 3200).
            auto start = [&](size_t aNode) { return aNode % 2 == 0 ? lines[aNode / 2].first : lines[aNode / 2].second; };
            for (size_t n = 0; n < count; n++)
                {
                aOut.WriteInt(start(n).x);
                aOut.WriteInt(start(n).y);
                aOut.WriteUint(uint64_t(100));
                // Only the spur's nodes 8 and 9 get the values 1 and 2, which index the two
                // one-way entries of types. All other nodes get 0.
                aOut.WriteUint(uint64_t(n / 2 == 4 ? 1 + n % 2 : 0));
                aOut.WriteUint(uint64_t(n / 2 + 1));
                aOut.WriteUint(uint64_t(0));
                aOut.WriteUint(uint64_t(1));
                std::vector<size_t> targets;
                // Uses the same linking rule as CompactTablesSeeds: every node starting where n's
                // partner starts, except that partner.
                for (size_t t = 0; t < count; t++)
                    if (t != (n ^ 1) && start(t) == start(n ^ 1))
                        targets.push_back(t);
                aOut.WriteUint(uint64_t(targets.size()));
                for (const size_t t: targets)
                    {
                    // The word is 1 << 26 for target 9, 1 << 29 for links from node 2, and 0
                    // otherwise. The target index and a byte of 0x10 or 0x20 follow it.
                    aOut.WriteUint(uint64_t(t == 9 ? 1u << 26 : (n == 2 ? 1u << 29 : 0u)));
                    aOut.WriteUint(uint64_t(t));
                    aOut.WriteUint8(uint8_t(t % 3 == 0 ? 0x10 : (n == 2 ? 0x20 : 0)));
                    }
                }
            // The road-type list follows the nodes and is written without reverse indexes.
            aOut.WriteUint(uint64_t(aEmpty ? 0 : types.size()));
            for (size_t i = 0; i < (aEmpty ? 0 : types.size()); i++)
                Router::TExtendedRoadType(FeatureInfo::FromWord(types[i])).WriteSerialized(aOut, false);
            // A string count of 2 or 0. The empty table still carries the two strings.
            aOut.WriteUint(uint64_t(aStrings ? 2 : 0));
            if (aStrings)
                {
                aOut.WriteUtf8StringWithLength(std::string("A1"));
                aOut.WriteUtf8StringWithLength(std::string("Storgatan"));
                }
            });
        };
    Seeds seeds;
    const std::pair<const char*, Bytes> tables[] = { { "square", table(false, false) }, { "square_strings", table(true, false) },
                                                     { "empty", table(true, true) } };
    for (const auto& [name, bytes]: tables)
        {
        HalvorineTest::MapFileDescription map;
        map.projection = HalvorineTest::MapFileProjection();
        // The raw bytes become route table 13 of an otherwise minimal map file.
        map.routeTables.emplace_back(13, bytes);
        seeds.push_back({ name, HalvorineTest::WriteMapFile(map).bytes });
        }
    return seeds;
    }

Bytes MapServerReplyBytes(const Bytes& aPayload)
    {
    // The payload is framed by MapServerReply, and the returned string is turned back into bytes.
    const std::string reply = MapServerReply(aPayload);
    return Bytes(reply.begin(), reply.end());
    }

Seeds MapServerReplySeeds()
    {
    // Replies as the query handler frames them: object sequences, metadata, nothing, an error.
    Seeds seeds;
    // The last arguments are 77 and -1 for the road and 78 and 5 for the city below.
    auto road = std::make_unique<CBasicMapObject>(RefCountedString("road"), MapObjectType::KLine, WebMercator(), 77, int64_t(-1));
    Contour& line = road->AppendContour();
    line.AppendPoint(OutlinePoint(-3200, 6400));
    line.AppendPoint(OutlinePoint(12800, 9600));
    road->SetLabel(String("Main Street"));
    auto city = std::make_unique<CBasicMapObject>(RefCountedString("city"), MapObjectType::KPoint, WebMercator(), 78, int64_t(5));
    city->AppendContour().AppendPoint(OutlinePoint(100, 200));
    // The two objects are written back to back as one payload.
    const Bytes objects = Written([&](OutputStream& out)
        {
        road->WriteInMapCoords(out);
        city->WriteInMapCoords(out);
        });
    MapMetaData data;
    data.dataSetName = "Seed";
    data.projectionParameters = KWebMercatorProj4Text;
    data.layers = { "road", "city" };
    // The extent is ±6400 in map coordinates, and route table type 10 is recorded.
    data.extentInMapCoords = Rect(-6400, -6400, 6400, 6400);
    data.routeTableType = 10;
    seeds.push_back({ "objects", MapServerReplyBytes(objects) });
    seeds.push_back({ "metadata", MapServerReplyBytes(Written([&](OutputStream& out) { data.Write(out); })) });
    // An empty payload is still framed.
    seeds.push_back({ "empty", MapServerReplyBytes(Bytes()) });
    // The error reply is built by its own function and used as it is, not passed through
    // MapServerReplyBytes.
    const std::string error = MapServerErrorReply(Result(KErrorInvalidParameter), "no 'type' parameter");
    seeds.push_back({ "error", Bytes(error.begin(), error.end()) });
    return seeds;
    }

Seeds MapQueryHandlerSeeds()
    {
    // A query string, a line feed and the request body.
    Seeds seeds;
    // The query ends at the line feed and the body follows unchanged. Some seeds leave the body
    // empty.
    const auto request = [](const std::string& aQuery, const Bytes& aBody) { return Join(Utf8(aQuery + "\n"), aBody); };
    LayerDataParam layer;
    layer.layer = String("road/primary");
    layer.clip = ClipRegion(Rect(-64000, -64000, 64000, 64000));
    layer.scale = 25000;
    const MultiLayerDataParam layers { layer };
    FindTextParam find;
    find.text = String("Main");
    FindStreetsParam streets;
    streets.street = String("Main Street");
    RouteParam route;
    RoutePointInternal start;
    start.point = Point(100, 100);
    RoutePointInternal end;
    end.point = Point(20000, 6000);
    route.routePoints = { start, end };
    seeds.push_back({ "metadata", request("type=metadata", Bytes()) });
    seeds.push_back({ "roads", request("type=roads&x=-10000&y=-10000&w=40000&h=20000", Bytes()) });
    // %2F is the URL encoding of '/', so the layer name carries its slash inside the query value.
    seeds.push_back({ "tile", request("type=tile&x=0&y=0&zoom=0&layer=road%2Fprimary", Bytes()) });
    // Requests that take parameters carry them serialised in the body, each written by that
    // parameter's own writer.
    seeds.push_back({ "objects", request("type=objects", Written([&](OutputStream& out) { layers.Write(out); })) });
    seeds.push_back({ "find", request("type=find", Written([&](OutputStream& out) { find.Write(out); })) });
    seeds.push_back({ "streets", request("type=streets", Written([&](OutputStream& out) { streets.Write(out); })) });
    seeds.push_back({ "route", request("type=route", Written([&](OutputStream& out) { route.Write(out); })) });
    return seeds;
    }

struct Target
    {
    // Used as the folder name under the corpus root and in the printed summary, so each name must
    // be unique.
    const char* name;
    // Called once per run, just before that target's files are written.
    Seeds (*make)();
    };

// Targets are processed in this order, and a failure stops the run before any later target is
// written.
const Target KTargets[] =
    {
    { "astar_tables_fuzz", AStarTablesSeeds },
    { "bidi_fuzz", BidiSeeds },
    { "ch_tables_fuzz", ChTablesSeeds },
    { "compact_tables_fuzz", CompactTablesSeeds },
    { "condition_fuzz", ConditionSeeds },
    { "encrypted_file_fuzz", EncryptedFileSeeds },
    { "expression_fuzz", ExpressionSeeds },
    { "file_param_fuzz", FileParamSeeds },
    { "gpx_fuzz", GpxSeeds },
    { "hvms_fuzz", HvmsSeeds },
    { "kml_fuzz", KmlSeeds },
    { "map_file_fuzz", MapFileSeeds },
    { "map_object_fuzz", MapObjectSeeds },
    { "geocoding_reply_fuzz", GeocodingReplySeeds },
    { "map_query_handler_fuzz", MapQueryHandlerSeeds },
    { "map_server_reply_fuzz", MapServerReplySeeds },
    { "mapbox_answer_fuzz", MapboxAnswerSeeds },
    { "path_format_fuzz", PathFormatSeeds },
    { "projection_fuzz", ProjectionSeeds },
    { "road_type_fuzz", RoadTypeSeeds },
    { "route_param_fuzz", RouteParamSeeds },
    { "route_profile_xml_fuzz", RouteProfileXmlSeeds },
    { "route_xml_fuzz", RouteXmlSeeds },
    { "sax_fuzz", SaxSeeds },
    { "script_fuzz", ScriptSeeds },
    { "tech_tables_fuzz", TechTablesSeeds },
    { "sqlite_map_fuzz", SqliteMapSeeds },
    { "search_fuzz", SearchSeeds },
    { "stream_fuzz", StreamSeeds },
    { "text_fuzz", TextSeeds },
    { "text_index_fuzz", TextIndexSeeds },
    { "texture_fuzz", TextureSeeds },
    { "turn_expanded_tables_fuzz", TurnExpandedTablesSeeds },
    { "view_state_fuzz", ViewStateSeeds },
    };

} // namespace

int main(int argc, char** argv)
    {
    // Returns 2 for a wrong argument count, distinct from the 1 returned on a failure.
    if (argc != 2)
        {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
        }
    const std::filesystem::path root(argv[1]);
    try
        {
        for (const Target& target: KTargets)
            {
            const std::filesystem::path folder = root / target.name;
            // The folder is emptied before its seeds are made. If making them throws, the folder
            // stays empty and the remaining targets are not written.
            std::filesystem::remove_all(folder);
            std::filesystem::create_directories(folder);
            const Seeds seeds = target.make();
            for (const Seed& seed: seeds)
                {
                // The file is opened in binary mode with truncation. A seed whose name repeats
                // within a target replaces the earlier file.
                std::ofstream file(folder / seed.name, std::ios::binary);
                file.write(reinterpret_cast<const char*>(seed.bytes.data()), std::streamsize(seed.bytes.size()));
                // Checked after the write, so both a failed open and a failed write end the run.
                if (!file)
                    throw std::runtime_error("cannot write " + (folder / seed.name).string());
                }
            // Names longer than 20 characters, such as turn_expanded_tables_fuzz at 25, push the
            // count column right instead of being cut.
            std::printf("%-20s %zu seeds\n", target.name, seeds.size());
            }
        }
    catch (const Result& result)
        {
        // Failures thrown as a Result are reported with their own text.
        std::fprintf(stderr, "failed with %s\n", result.ToString().c_str());
        return 1;
        }
    catch (const std::exception& error)
        {
        // Covers std::runtime_error from this file, including a failed route write or a failed
        // file write, as well as filesystem errors.
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
        }
    return 0;
    }
