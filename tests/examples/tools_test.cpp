// The example tools as a user meets them: each command line with the exit status it gives and a
// piece of what it says.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/run_tool.h"
#include "support/test_files.h"
#include "support/world_map.h"
#include "support/world_map_file.h"

using namespace HalvorineTest;

namespace {

struct ToolCase
    {
    const char* command;
    int status;
    /** A piece of what the tool writes, to standard output or error. */
    const char* says;
    };

/** The world map, made once for the suite, and a folder of small files the cases name. */
class ToolsTest: public ::testing::Test
    {
    protected:
    static void SetUpTestSuite()
        {
        s_world = new WorldMapFolder("halvorine_tools");
        const std::string& folder = s_world->Folder();
        Write(folder + "/warn.xml",
              "<HalvorineStyleSheet>\n"
              "<layer name=\"country\">\n"
              "  <label font-sise=\"12\"/>\n"
              "  <shape fill=\"notacolour\"/>\n"
              "</layer>\n"
              "</HalvorineStyleSheet>\n");
        Write(folder + "/open.xml",
              "<HalvorineStyleSheet>\n"
              "<layer name=\"country\">\n"
              "  <scale min=\"1000\">\n"
              "    <shape fill=\"#ccc\"/>\n"
              "</layer>\n"
              "</HalvorineStyleSheet>\n");
        Write(folder + "/bad_value.xml",
              "<HalvorineStyleSheet>\n"
              "<layer name=\"country\">\n"
              "  <line width=\"3furlongs\"/>\n"
              "</layer>\n"
              "</HalvorineStyleSheet>\n");
        // A file whose name holds a comma, which the engine reads as a slice of "my".
        Write(folder + "/my,world.sqlite", "");
        Write(folder + "/empty.xml", "");
        // The world map cut short: as an SQLite map, and as the engine's own map file, cut where
        // opening finds the damage and where only drawing does, reading the objects.
        const std::string sqlite = FileContents(s_world->Map());
        Write(folder + "/cut.sqlite", sqlite.substr(0, sqlite.size() / 2));
        const std::vector<uint8_t>& mapFile = WorldMapFileBytes();
        Write(folder + "/cut.map", std::string(mapFile.begin(), mapFile.begin() + std::ptrdiff_t(mapFile.size() / 2)));
        Write(folder + "/cut_late.map", std::string(mapFile.begin(), mapFile.begin() + std::ptrdiff_t(mapFile.size() * 31 / 32)));
        // Files that exist but cannot be read, in a folder others may enter: when the tests run as
        // root, whom permissions do not stop, the tools that try them run unprivileged.
        chmod(folder.c_str(), 0755);
        for (const char* name: { "/locked.sqlite", "/locked.xml" })
            {
            std::filesystem::copy_file(name[8] == 's' ? s_world->Map() : SourceTree() + "/examples/world.xml", folder + name);
            chmod((folder + name).c_str(), 0);
            }
        s_unprivileged = Unprivileged();
        }

    static void TearDownTestSuite()
        {
        delete s_world;
        s_world = nullptr;
        s_unprivileged.reset();
        }

    static void Write(const std::string& aName, const std::string& aText)
        {
        std::ofstream(aName) << aText;
        }

    /**
    What runs a tool so that file permissions keep it from the locked files, as they keep a user:
    nothing unless the tests run as root, whom they do not keep. Root runs it without its
    capabilities (still the owner of the clone and the test files, so that it also starts from a
    clone in a folder others cannot enter), or else as the user nobody. Nothing is found when
    neither starts the tool and is kept from the files; the cases that need it are then skipped.
    */
    static std::optional<std::string> Unprivileged()
        {
        if (geteuid() != 0)
            return std::string();
        for (const char* prefix: { "setpriv --inh-caps=-all --bounding-set=-all ", "setpriv --reuid=65534 --regid=65534 --clear-groups " })
            {
            int started = -1;
            int read = -1;
            RunCommand(prefix + ShellQuoted(HALVORINE_EXAMPLES_DIR "/draw_map") + " --help >/dev/null 2>&1", &started);
            RunCommand(prefix + std::string("head -c 1 ") + ShellQuoted(s_world->Folder() + "/locked.xml") + " >/dev/null 2>&1", &read);
            if (started == 0 && read != 0)
                return std::string(prefix);
            }
        return std::nullopt;
        }

    /**
    The command line with {map}, {dir}, {style}, {src}, {tools} and {user} filled in; in a command
    for the shell (aCommand) the folders are quoted, as the clone's path may hold spaces.
    */
    static std::string Filled(std::string aText, bool aCommand)
        {
        auto folder = [aCommand](const std::string& aPath) { return aCommand ? ShellQuoted(aPath) : aPath; };
        const std::pair<std::string, std::string> fields[] =
            {
            { "{map}", folder(s_world->Map()) },
            { "{dir}", folder(s_world->Folder()) },
            { "{style}", folder(SourceTree() + "/examples/world.xml") },
            { "{tools}", folder(HALVORINE_EXAMPLES_DIR) },
            { "{src}", folder(SourceTree()) },
            { "{user}", s_unprivileged.value_or("") },
            };
        for (const auto& [field, value]: fields)
            for (size_t at = 0; (at = aText.find(field, at)) != std::string::npos; at += value.size())
                aText.replace(at, field.size(), value);
        return aText;
        }

    /** Runs each case's command line, filled in, and checks its exit status and what it says. */
    static void RunCases(const ToolCase* aBegin, const ToolCase* aEnd)
        {
        for (const ToolCase* c = aBegin; c != aEnd; c++)
            {
            // "{user}" before the tool runs it unprivileged when the tests run as root.
            const std::string line = c->command;
            const bool asUser = line.rfind("{user}", 0) == 0;
            if (asUser && !s_unprivileged)
                {
                std::printf("not tried, as the tests run as root and neither root without its capabilities nor the user nobody can run "
                            "the tool and be kept from a file that others cannot read: %s\n", line.c_str() + 6);
                continue;
                }
            const std::string command = Filled((asUser ? "{user}{tools}/" + line.substr(6) : "{tools}/" + line), true) + " 2>&1";
            int status = -1;
            const std::string output = RunCommand(command, &status);
            ASSERT_TRUE(WIFEXITED(status)) << command << "\n" << output;
            EXPECT_EQ(WEXITSTATUS(status), c->status) << command << "\n" << output;
            EXPECT_NE(output.find(Filled(c->says, false)), std::string::npos) << command << "\nwanted: " << Filled(c->says, false) << "\n"
                                                                              << output;
            }
        }

    static WorldMapFolder* s_world;
    /** Unprivileged(), found once for the suite. */
    static std::optional<std::string> s_unprivileged;
    };

WorldMapFolder* ToolsTest::s_world = nullptr;
std::optional<std::string> ToolsTest::s_unprivileged;

} // namespace

TEST_F(ToolsTest, DrawMap)
    {
    ASSERT_FALSE(s_world->Map().empty());
    const ToolCase cases[] =
        {
        { "draw_map --help", 0, "the picture in pixels (default 1024x768)" },
        { "draw_map {map} {dir}/a.png", 2, "give a style sheet with --style FILE" },
        { "draw_map --style {style} {map} {dir}/a.jpg", 2, "written as PNG only: name the output file .png" },
        { "draw_map --style {style} --legend-sample polygon,lakes,Lake {map} {dir}/a.png", 2, "have no layer \"lakes\"" },
        { "draw_map --style {style} --font {dir}/none.ttf {map} {dir}/a.png", 1, "cannot use the font {dir}/none.ttf: there is no such file (error 0x00000006: not found)" },
        { "draw_map --style {style} {dir}/none.sqlite {dir}/no.png", 1,
          "cannot open the map {dir}/none.sqlite: there is no such file (error 0x0000003F: map file was not found)" },
        { "draw_map --style {style} {dir} {dir}/no.png", 1, "cannot open the map {dir}: it is a folder, not a file (error 0x" },
        { "{user}draw_map --style {style} {dir}/locked.sqlite {dir}/no.png", 1,
          "cannot open the map {dir}/locked.sqlite: it cannot be read: Permission denied (error 0x0000003F: map file was not found)" },
        { "{user}draw_map --style {dir}/locked.xml {map} {dir}/no.png", 1,
          "cannot read the style sheet {dir}/locked.xml: it cannot be read: Permission denied (error 0x00000006: not found)" },
        { "draw_map --style {dir}/empty.xml {map} {dir}/no.png", 1,
          "cannot read the style sheet {dir}/empty.xml: the file is empty (error 0x00000001: general error)" },
        // A damaged map is named, whether opening or drawing finds the damage.
        { "draw_map --style {style} {dir}/cut.sqlite {dir}/no.png", 1,
          "cannot open the map {dir}/cut.sqlite: error 0x3000000B: SQLite error 11: database disk image is malformed" },
        { "draw_map --style {style} {dir}/cut.map {dir}/no.png", 1, "cannot open the map {dir}/cut.map: error 0x0000000A: corrupt" },
        { "draw_map --style {style} {dir}/cut_late.map {dir}/no.png", 1, "cannot draw the map {dir}/cut_late.map: error 0x0000000A: corrupt" },
        // A variable the sheet uses and the command line does not set is named; set, the sheet draws.
        { "draw_map --style {src}/examples/style_compile_sample.xml {map} {dir}/no.png", 1,
          "style_compile_sample.xml: the sheet uses the variable \"roadwidth\", which is not set: give it on the command line as roadwidth=VALUE" },
        { "draw_map --style {src}/examples/style_compile_sample.xml roadwidth=3 --size 64x64 {map} {dir}/v.png", 0, "drawn into {dir}/v.png" },
        // A sheet that compiles with faults draws as it always has, with the warnings.
        { "draw_map --style {dir}/warn.xml --size 64x64 {map} {dir}/w.png", 0,
          "{dir}/warn.xml:3:2: warning: unknown attribute \"font-sise\" of <label>, ignored\n" },
        { "draw_map --style {style} {dir}/my,world.sqlite {dir}/a.png", 1, "(read as a slice of \"{dir}/my\"" },
        { "draw_map --style {style} :7 {dir}/a.png", 1, "(read as open file descriptor 7" },
        { "draw_map --style {dir}/open.xml {map} {dir}/no.png", 1, "{dir}/open.xml:5:2: error 0x17020005: XML error: tag mismatch\n" },
        { "draw_map --style {style} --centre 0,89 {map} {dir}/a.png", 2, "latitude 89 lies beyond what the map's projection shows: "
          "Web Mercator ends at 85.05 degrees north and south" },
        { "draw_map --style {style} --size 0x10 {map} {dir}/a.png", 2, "--size wants two whole numbers of pixels from 1 to 16384" },
        // The scale asked for is the one at the centre, which the legend shows and the tool reports.
        { "draw_map --style {style} --centre 10,50 --scale 20000000 --size 300x200 --legend-sample polygon,boundary/major,Country {map} {dir}/a.png",
          0, "300 x 200 pixels at 1 : 20000000 at the centre, 10.00, 50.00" },
        };
    RunCases(std::begin(cases), std::end(cases));
    EXPECT_EQ(FileContents(s_world->Folder() + "/a.png").substr(1, 3), "PNG");
    EXPECT_FALSE(std::ifstream(s_world->Folder() + "/a.jpg").good());
    EXPECT_FALSE(std::ifstream(s_world->Folder() + "/no.png").good());
    }

TEST_F(ToolsTest, DrawTile)
    {
    ASSERT_FALSE(s_world->Map().empty());
    const ToolCase cases[] =
        {
        { "draw_tile --help", 0, "--over-size N" },
        { "draw_tile {map} 3/4/2 {dir}/t.png", 2, "give a style sheet with --style FILE" },
        { "draw_tile --style {style} {map} 22/0/0 {dir}/t.png", 2, "the zoom level 22 is out of range: it is 0 to 21" },
        { "draw_tile --style {style} {map} 3/8/0 {dir}/t.png", 2, "the column (X) 8 is out of range: at zoom level 3 it is 0 to 7" },
        { "draw_tile --style {style} {map} 3/0/9 {dir}/t.png", 2, "the row (Y) 9 is out of range: at zoom level 3 it is 0 to 7" },
        { "draw_tile --style {style} {map} 3/4 {dir}/t.png", 2, "a tile is Z/X/Y, three whole numbers" },
        { "draw_tile --style {style} {map} 0123012301230123012301 {dir}/t.png", 2, "a quadkey has 1 to 21 digits" },
        { "draw_tile --style {style} {map} 0124 {dir}/t.png", 2, "a quadkey of the digits 0 to 3" },
        { "draw_tile --style {style} {map} 1202 {dir}/t.png", 0, "tile 1202 of {map} drawn into {dir}/t.png, 256 x 256 pixels" },
        { "draw_tile --style {dir}/warn.xml --size 64 {map} 1202 {dir}/t.png", 0,
          "{dir}/warn.xml:4:2: warning: attribute \"fill\" of <shape>: \"notacolour\" is not a colour; drawn in opaque black\n" },
        { "draw_tile --style {src}/examples/style_compile_sample.xml {map} 1202 {dir}/no.png", 1, "the variable \"roadwidth\", which is not set" },
        { "draw_tile --style {src}/examples/style_compile_sample.xml roadwidth=3 --size 64 {map} 1202 {dir}/t.png", 0, "64 x 64 pixels" },
        { "draw_tile --style {dir}/open.xml {map} 1202 {dir}/no.png", 1, "{dir}/open.xml:3:2: the element <scale> opened here is not closed" },
        { "draw_tile --style {style} --size 64 {dir}/cut_late.map 1202 {dir}/no.png", 1,
          "cannot draw tile 1202 of the map {dir}/cut_late.map: error 0x0000000A: corrupt" },
        };
    RunCases(std::begin(cases), std::end(cases));
    EXPECT_FALSE(std::ifstream(s_world->Folder() + "/no.png").good());
    }

TEST_F(ToolsTest, StyleCompile)
    {
    const ToolCase cases[] =
        {
        { "style_compile --help", 0, "--check" },
        { "style_compile", 2, "give one or more style sheets" },
        { "style_compile --scale -5 {style}", 2, "--scale wants a number above 0, not \"-5\"" },
        { "style_compile --check {dir}/warn.xml", 1, "{dir}/warn.xml:3:2: warning: unknown attribute \"font-sise\" of <label>, ignored" },
        { "style_compile --check {dir}/warn.xml", 1,
          "{dir}/warn.xml:4:2: warning: attribute \"fill\" of <shape>: \"notacolour\" is not a colour; drawn in opaque black" },
        { "style_compile {dir}/warn.xml", 0, "warning: style sheet {dir}/warn.xml, line 3, column 2: unknown attribute \"font-sise\"" },
        { "style_compile --check {style}", 0, "layer 0 \"boundary/major\"" },
        // The place is said once, before the message, and the tag left open where it is.
        { "style_compile {dir}/open.xml", 1, "{dir}/open.xml:5:2: error 0x17020005: XML error: tag mismatch\n" },
        { "style_compile {dir}/open.xml", 1, "{dir}/open.xml:3:2: the element <scale> opened here is not closed" },
        { "style_compile {dir}/bad_value.xml", 1,
          "{dir}/bad_value.xml:3:2: attribute \"width\" of <line>: error 0x10020003: XML error: semantic error" },
        { "style_compile {dir}/none.xml", 1, "cannot read the style sheet {dir}/none.xml: there is no such file (error 0x00000006: not found)" },
        { "style_compile {src}/examples/style_compile_sample.xml", 1,
          "{src}/examples/style_compile_sample.xml:19:6: attribute \"width\" of <line>: error 0x10060013" },
        { "style_compile {src}/examples/style_compile_sample.xml", 1,
          "{src}/examples/style_compile_sample.xml: the sheet uses the variable \"roadwidth\", which is not set" },
        { "style_compile roadwidth=3 {src}/examples/style_compile_sample.xml", 0, "layer 2 \"road/minor\", group 3" },
        };
    RunCases(std::begin(cases), std::end(cases));
    }

TEST_F(ToolsTest, OtherExamples)
    {
    const ToolCase cases[] =
        {
        { "text_demo --help", 0, "usage: text_demo [TEXT ...]" },
        { "text_demo", 0, "0x0000003A reserved error code 58, never raised" },
        { "world_map_data --help", 0, "usage: world_map_data INPUT.kml OUTPUT.sqlite" },
        { "world_map_data {dir}/none.kml {dir}/w.sqlite", 1, "world_map_data: cannot read {dir}/none.kml: error 0x" },
        { "map_object_demo --help", 0, "usage: map_object_demo" },
        { "drawing_demo --help", 0, "usage: drawing_demo [OUTPUT.png]" },
        { "drawing_demo --help", 0, "the picture, a PNG file (default drawing_demo.png)" },
        { "drawing_demo {dir}/d.png {dir}/e.png", 2, "drawing_demo: give one output file at most, not 2" },
        { "drawing_demo --size", 2, "drawing_demo: unknown option --size" },
        { "drawing_demo {dir}/d.jpg", 2, "written as PNG only: name the output file .png" },
        { "drawing_demo {dir}/none/d.png", 1, "drawing_demo: cannot draw or write {dir}/none/d.png: error 0x" },
        { "map_object_demo extra", 2, "map_object_demo: it takes no arguments, not \"extra\"" },
        { "map_object_demo", 0, "length on the WGS 84 ellipsoid" },
        };
    RunCases(std::begin(cases), std::end(cases));
    }

TEST_F(ToolsTest, DrawMapGpuRefusesWhatDrawMapRefusesWithTheSameWords)
    {
    ASSERT_FALSE(s_world->Map().empty());
    // Each fails before the GPU draws; the first line said is the same but for the program's name.
    struct Case
        {
        const char* arguments;
        int status;
        };
    const Case cases[] =
        {
        { "{map} {dir}/no.png", 2 },
        { "--style {style} --centre 0,89 {map} {dir}/no.png", 2 },
        { "--style {style} --centre 200,0 {map} {dir}/no.png", 2 },
        { "--style {style} --size 200x100 {dir}/cut_late.map {dir}/no.png", 1 },
        { "--style {style} {dir}/cut.sqlite {dir}/no.png", 1 },
        { "--style {dir}/empty.xml {map} {dir}/no.png", 1 },
        { "--style {src}/examples/style_compile_sample.xml {map} {dir}/no.png", 1 },
        // The warnings come first, then the refusal.
        { "--style {dir}/warn.xml --centre 0,-89 {map} {dir}/no.png", 2 },
        };
    for (const Case& c: cases)
        {
        std::string said[2];
        for (int gpu = 0; gpu < 2; gpu++)
            {
            const std::string command = Filled(std::string("{tools}/") + (gpu ? "draw_map_gpu " : "draw_map ") + c.arguments, true) + " 2>&1";
            int status = -1;
            const std::string output = RunCommand(command, &status);
            ASSERT_TRUE(WIFEXITED(status)) << command << "\n" << output;
            EXPECT_EQ(WEXITSTATUS(status), c.status) << command << "\n" << output;
            said[gpu] = output.substr(0, output.find('\n'));
            }
        const size_t name = said[1].find("draw_map_gpu");
        if (name != std::string::npos)
            said[1].replace(name, 12, "draw_map");
        EXPECT_EQ(said[1], said[0]) << c.arguments;
        }
    EXPECT_FALSE(std::ifstream(s_world->Folder() + "/no.png").good());
    }

TEST_F(ToolsTest, DrawMapGpu)
    {
    const ToolCase cases[] =
        {
        { "draw_map_gpu --help", 0, "the picture in pixels, 1 to 8192 each (default 1024x768)" },
        { "draw_map_gpu --help", 0, "--compare FILE.png" },
        { "draw_map_gpu --style {style} --size 9000x10 {map} {dir}/no.png", 2, "--size wants two whole numbers of pixels from 1 to 8192" },
        // A picture to compare with that cannot serve is named with what is wrong with it, before anything is drawn.
        { "draw_map --style {style} --size 64x48 {map} {dir}/c.png", 0, "drawn into {dir}/c.png" },
        { "draw_map_gpu --style {style} --size 32x32 --compare {dir}/c.png {map} {dir}/no.png", 1,
          "draw_map_gpu: cannot compare with {dir}/c.png: it is 64 x 48 pixels, not 32 x 32 as the picture drawn "
          "(--size 64x48 draws it at its size)\n" },
        { "draw_map_gpu --style {style} --compare {dir}/none.png {map} {dir}/no.png", 1,
          "draw_map_gpu: cannot compare with {dir}/none.png: there is no such file (error 0x" },
        { "draw_map_gpu --style {style} --compare {dir}/warn.xml {map} {dir}/no.png", 1,
          "draw_map_gpu: cannot compare with {dir}/warn.xml: it is not a PNG picture (error 0x" },
        { "draw_map_gpu --style {style} --size 64x48 --compare {dir}/c.png {map} {dir}/g.png", 0, "of the pixels differ from {dir}/c.png\n" },
        };
    RunCases(std::begin(cases), std::end(cases));
    EXPECT_FALSE(std::ifstream(s_world->Folder() + "/no.png").good());
    }
