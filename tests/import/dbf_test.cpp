/*
 * Tests CDbf, which reads a dBASE table, selects its records by the value of a key field, and
 * looks up a field's text by key, prefixed field name and index among the selected records.
 * Helpers build tables byte by byte and write them to temporary files. The tests cover blank
 * stripping, deleted records, key order, code pages, damaged headers and record counts larger than
 * the file. Later tests compare CDbf's output with independent readers (dbfread in Python and
 * shapelib's dbfdump) on tables written by shapelib's tools, by pyshp and by the Natural Earth
 * data. These tests need the external tools that RunCommand starts.
 */
#include "import/dbf.h"

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/file.h"
#include "core/result.h"
#include "core/stream.h"
#include "support/result_of.h"
#include "support/run_tool.h"

using namespace HalvorineCore;
using HalvorineTest::ResultOf;
using HalvorineTest::RunCommand;
using HalvorineTest::TemporaryFile;

namespace {

// A character field of the built tables: its name and its width in bytes.
class DbfField
    {
    public:
    std::string name;
    uint8_t length;
    };

/** A record's bytes: the deletion flag and each value padded with spaces to its field's length. */
std::string DbfRecord(char aFlag, const std::vector<DbfField>& aFields, const std::vector<std::string>& aValues)
    {
    // The first byte of every record is its deletion flag.
    std::string record(1, aFlag);
    for (size_t i = 0; i < aFields.size(); i++)
        {
        // A value longer than its field is cut to the field's width, so the padding count below
        // never goes negative.
        std::string value = aValues[i].substr(0, aFields[i].length);
        record += value + std::string(aFields[i].length - value.size(), ' ');
        }
    return record;
    }

// Writes the low aSize bytes of aValue, least significant first, into bytes that already exist,
// since operator[] never grows the string. For example, 0x0123 with size 2 writes 0x23 and then
// 0x01.
void PutLE(std::string& aBytes, size_t aAt, uint32_t aValue, int aSize)
    {
    for (int i = 0; i < aSize; i++)
        aBytes[aAt + i] = char((aValue >> (8 * i)) & 0xFF);
    }

/** A dBASE III table; aRecordCount overrides the count of the records given. */
std::string DbfTable(const std::vector<DbfField>& aFields, const std::vector<std::string>& aRecords, int64_t aRecordCount = -1,
                     bool aEndOfFileByte = true)
    {
    // The 1 is the flag byte. For KFields this gives 1 + 10 + 4 + 8 = 23.
    unsigned recordLength = 1;
    for (const DbfField& field: aFields)
        recordLength += field.length;
    // A 32-byte header, 32 bytes for each field descriptor, and one terminator byte. For KFields
    // this gives 32 + 96 + 1 = 129.
    const unsigned headerLength = 32 + 32 * unsigned(aFields.size()) + 1;
    std::string bytes(32, '\0');
    // In the dBASE header, byte 0 is the version, bytes 4–7 the record count, 8–9 the header
    // length and 10–11 the record length, all little-endian.
    bytes[0] = 3;
    // A negative aRecordCount means the count of the records actually given.
    PutLE(bytes, 4, uint32_t(aRecordCount < 0 ? aRecords.size() : size_t(aRecordCount)), 4);
    PutLE(bytes, 8, headerLength, 2);
    PutLE(bytes, 10, recordLength, 2);
    for (const DbfField& field: aFields)
        {
        std::string descriptor(32, '\0');
        // A name must fit in the descriptor's first 11 bytes, because byte 11 holds the type.
        descriptor.replace(0, field.name.size(), field.name);
        // Every field built here is of character type, and its width is at descriptor byte 16.
        descriptor[11] = 'C';
        descriptor[16] = char(field.length);
        bytes += descriptor;
        }
    // 0x0D ends the descriptor list, and records follow straight after it.
    bytes += '\x0D';
    for (const std::string& record: aRecords)
        bytes += record;
    // The 0x1A end-of-file byte can be left out to make a file end exactly after its records.
    if (aEndOfFileByte)
        bytes += '\x1A';
    return bytes;
    }

// A null result becomes "(null)", so an expectation can state that a lookup found nothing.
std::string Utf8(const MString* aText) { return aText ? aText->CreateUtf8String() : std::string("(null)"); }

// "name" is lower case so that the lookup by its upper-case form can be tested.
const std::vector<DbfField> KFields = { { "name", 10 }, { "CODE", 4 }, { "VALUE", 8 } };

std::string EdgeCaseTable()
    {
    // The five records cover: leading spaces, a deleted record, a NUL flag, an empty key, and a
    // VALUE that is all spaces.
    return DbfTable(KFields, {
        DbfRecord(' ', KFields, { "  Alpha", "A1", "   " }),
        DbfRecord('*', KFields, { "Deleted", "A1", "9" }),
        DbfRecord(' ', KFields, { "Beta", "B2", "2" }),
        DbfRecord('\0', KFields, { "Gamma", "A1", "3" }),
        DbfRecord(' ', KFields, { "Delta", "", "4" }),
        });
    }

} // namespace

TEST(Dbf, LooksUpFieldsOfTheRecordsWithAKey)
    {
    const TemporaryFile file(EdgeCaseTable());
    // The arguments are the path, field prefix, key field, external key and code page. With an
    // empty external key, ExternalKey reports the key field's name.
    CDbf table(String(file.Path()), String("t:"), String("CODE"), String(), 0);
    EXPECT_EQ(table.ExternalKey(), String("CODE"));

    struct Case { const char* key; const char* name; unsigned index; const char* want; };
    const Case cases[] = {
        { "A1", "t:NAME", 0, "Alpha" },         // spaces stripped from both ends
        { "A1", "t:NAME", 1, "Gamma" },         // equal keys keep their file order; a NUL flag is valid
        { "A1", "t:NAME", 2, "(null)" },        // the deleted record is not there
        { "A1", "t:VALUE", 0, "(null)" },       // a field of spaces gives no tag
        { "A1", "t:VALUE", 1, "3" },
        { "A1", "t:name", 0, "(null)" },        // the file's lower-case name is known in upper case
        { "A1", "T:NAME", 0, "(null)" },        // the prefix is matched exactly
        { "A1", "t:", 0, "(null)" },            // the prefix alone names no field
        { "A1", "t:OTHER", 0, "(null)" },
        { "B2", "t:NAME", 0, "Beta" },
        { "B", "t:NAME", 0, "(null)" },         // a proper prefix of a key is another key
        { "*", "t:NAME", 0, "Delta" },          // every record, sorted by key: the empty key first
        { "*", "t:CODE", 3, "B2" },
        };
    for (const Case& c: cases)
        EXPECT_EQ(Utf8(table.Find(String(c.key), String(c.name), c.index)), c.want) << c.key << " " << c.name << " " << c.index;

    // Of the five records, only the one flagged '*' is left out of the count.
    EXPECT_EQ(table.RecordCount(String("*")), 4u);
    EXPECT_EQ(table.RecordCount(String("A1")), 2u);
    EXPECT_EQ(table.RecordCount(String("Z9")), 0u);
    }

TEST(Dbf, FirstLookupOfTheEmptyKeySelectsNothing)
    {
    const TemporaryFile file(EdgeCaseTable());
    CDbf table(String(file.Path()), String(""), String("CODE"), String("ref"), 0);
    EXPECT_EQ(table.ExternalKey(), String("ref"));
    // The count is 0 even though Delta's CODE field is blank.
    EXPECT_EQ(table.RecordCount(String("")), 0u);
    // An empty prefix accepts every field name.
    EXPECT_EQ(Utf8(table.Find(String("B2"), String("NAME"), 0)), "Beta");
    }

TEST(Dbf, WithoutTheKeyFieldOnlyEveryRecordCanBeSelected)
    {
    const TemporaryFile file(EdgeCaseTable());
    CDbf table(String(file.Path()), String("t:"), String("NOPE"), String(), 0);
    // With no such key field, no key value matches, and only "*" selects records.
    EXPECT_EQ(table.RecordCount(String("A1")), 0u);
    EXPECT_EQ(table.RecordCount(String("*")), 4u);
    // The records keep their file order.
    EXPECT_EQ(Utf8(table.Find(String("*"), String("t:NAME"), 0)), "Alpha");
    EXPECT_EQ(Utf8(table.Find(String("*"), String("t:NAME"), 3)), "Delta");
    }

TEST(Dbf, DecodesFieldsInTheirCodePage)
    {
    const std::vector<DbfField> fields = { { "TEXT", 8 } };
    // The first record holds the bytes C0 E9. The second holds the UTF-8 bytes of "Zürich", which
    // code page 0 decodes.
    const std::string table = DbfTable(fields, { DbfRecord(' ', fields, { "\xC0\xE9" }), DbfRecord(' ', fields, { "Z\xC3\xBCrich" }) });
    const TemporaryFile file(table);
    struct Case { int codePage; unsigned index; std::u16string want; };
    // C0 E9 gives U+0410 U+0439 in code page 1251, U+00C0 U+00E9 in 1252, and U+06C1 U+00E9 in
    // 1256.
    const Case cases[] = { { 1251, 0, u"\u0410\u0439" }, { 1252, 0, u"\u00C0\u00E9" }, { 1256, 0, u"\u06C1\u00E9" }, { 0, 1, u"Z\u00FCrich" } };
    for (const Case& c: cases)
        {
        CDbf dbf(String(file.Path()), String(), String("NONE"), String(), c.codePage);
        EXPECT_EQ(Utf8(dbf.Find(String("*"), String("TEXT"), c.index)), String(c.want.c_str()).CreateUtf8String()) << c.codePage;
        }
    }

TEST(Dbf, RefusesDamagedTables)
    {
    const std::vector<DbfField> fields = { { "A", 3 } };
    const std::string good = DbfTable(fields, { DbfRecord(' ', fields, { "x" }), DbfRecord(' ', fields, { "y" }) });

    // 'D' is none of the flags the other tests accept (space, '*' or NUL).
    std::string letterFlag = DbfTable(fields, { DbfRecord(' ', fields, { "x" }), DbfRecord('D', fields, { "y" }) });
    // Descriptors that never reach their terminator before the file ends.
    std::string unterminated = good.substr(0, 32 + 32) + "PARTIALNAM";
    // A record length of 0 in header bytes 10–11.
    std::string noRecordLength = good;
    PutLE(noRecordLength, 10, 0, 2);

    struct Case { const char* what; std::string bytes; ResultCode want; };
    const Case cases[] = {
        { "flag byte a letter", letterFlag, KErrorCorrupt },
        { "descriptor list without its end", unterminated, KErrorCorrupt },
        { "records of no length", noRecordLength, KErrorCorrupt },
        };
    for (const Case& c: cases)
        {
        const TemporaryFile file(c.bytes);
        EXPECT_EQ(ResultOf([&] { CDbf(String(file.Path()), String(), String("A"), String(), 0); }), c.want) << c.what;
        }
    // For a missing file, only a failure of some kind is expected, not a particular code.
    EXPECT_NE(ResultOf([&] { CDbf(String("/nonexistent/table.dbf"), String(), String("A"), String(), 0); }), KErrorNone);
    }

TEST(Dbf, RecordCountIsBoundByTheFile)
    {
    // Bytes past the end read as NUL, a valid flag: a count beyond the file must not add records.
    const std::vector<DbfField> fields = { { "A", 3 } };
    // 0xFFFFFFFF is the largest count the 4-byte field can hold.
    for (int64_t count: { int64_t(1000), int64_t(0xFFFFFFFF) })
        {
        // Without the end-of-file byte, the file holds exactly two records after its header.
        const TemporaryFile file(DbfTable(fields, { DbfRecord(' ', fields, { "x" }), DbfRecord(' ', fields, { "y" }) }, count, false));
        std::unique_ptr<CDbf> table;
        ASSERT_EQ(ResultOf([&] { table = std::make_unique<CDbf>(String(file.Path()), String(), String("A"), String(), 0); }), KErrorNone) << count;
        EXPECT_EQ(table->RecordCount(String("*")), 2u) << count;
        // With the usual end-of-file byte after the records, that byte would start a third record.
        const TemporaryFile marked(DbfTable(fields, { DbfRecord(' ', fields, { "x" }), DbfRecord(' ', fields, { "y" }) }, count));
        // The 0x1A byte would be read as the flag of a third record, and the table is refused.
        EXPECT_EQ(ResultOf([&] { CDbf(String(marked.Path()), String(), String("A"), String(), 0); }), KErrorCorrupt) << count;
        }

    const std::string bytes = DbfTable(fields, { DbfRecord(' ', fields, { "x" }) });
    MemoryInputStream stream(reinterpret_cast<const uint8_t*>(bytes.data()), int64_t(bytes.size()));
    CDbf::TDbfLayout layout;
    // The layout comes from a memory stream that holds one record.
    CDbf::ReadDbfLayout(stream, layout);
    std::vector<Tag> tags;
    bool deleted = true;
    // ReadRecord is called directly on that one-record stream, and the test expects
    // KErrorInvalidParameter for these arguments.
    EXPECT_EQ(ResultOf([&] { CDbf::ReadRecord(stream, layout, 0, 2, tags, deleted, 0, nullptr); }), KErrorInvalidParameter);
    }

namespace {

/**
Every non-blank field of every record of a table that is not deleted, as dbfread (an independent
reader) gives them: "record<TAB>FIELD<TAB>text" in file order.
*/
std::string DbfreadFields(const std::string& aPath, const char* aEncoding)
    {
    // raw=True yields bytes, which are stripped of spaces and NULs and decoded in the given
    // encoding. Field names are upper-cased to match CDbf. dbfread skips deleted records, so i
    // counts the same records that CDbf indexes.
    const std::string script = std::string("import sys\nfrom dbfread import DBF\n"
        "for i, r in enumerate(DBF(sys.argv[1], raw=True, encoding='") + aEncoding + "')):\n"
        "    for k, v in r.items():\n"
        "        v = v.strip(b' \\x00')\n"
        "        if v:\n"
        "            sys.stdout.write('%d\\t%s\\t%s\\n' % (i, k.upper(), v.decode('" + aEncoding + "')))\n";
    const TemporaryFile file(script);
    // PYTHONIOENCODING makes the output UTF-8 whatever the locale.
    return RunCommand("PYTHONIOENCODING=utf-8 /usr/bin/python3 " + file.Path() + " '" + aPath + "'");
    }

/** The same listing from CDbf, its records in file order since no field is the key. */
std::string CDbfFields(const std::string& aPath, int aCodePage)
    {
    // A separate stream reads the layout only to get the field names in table order.
    SimpleFileInputStream stream(aPath, 65536);
    CDbf::TDbfLayout layout;
    CDbf::ReadDbfLayout(stream, layout);
    CDbf table(String(aPath), String(), String(), String(), aCodePage);
    std::string listing;
    const unsigned count = table.RecordCount(String("*"));
    for (unsigned i = 0; i < count; i++)
        for (const CDbf::TFieldLayout& field: layout.fields)
            if (const MString* value = table.Find(String("*"), field.name, i))
                listing += std::to_string(i) + "\t" + field.name.CreateUtf8String() + "\t" + value->CreateUtf8String() + "\n";
    return listing;
    }

class TemporaryFolder
    {
    public:
    // mkdtemp replaces the XXXXXX in place. If it fails, the path stays empty and the destructor
    // removes nothing.
    TemporaryFolder() { char path[] = "/tmp/halvorine-dbf-XXXXXX"; if (mkdtemp(path)) m_path = path; }
    ~TemporaryFolder() { if (!m_path.empty()) RunCommand("rm -rf '" + m_path + "'"); }
    const std::string& Path() const { return m_path; }

    private:
    std::string m_path;
    };

} // namespace

TEST(Dbf, ReadsTablesWrittenByShapelibAsDbfreadAndDbfdumpDo)
    {
    TemporaryFolder folder;
    const std::string base = folder.Path() + "/places";
    int status = 0;
    // -s adds a string field with its width, and -n a number field with its width and decimals.
    // The records cover a non-ASCII name, a name padded with spaces, a fully empty record, and
    // Bern with no POP.
    RunCommand("cd '" + folder.Path() + "' && dbfcreate places -s NAME 24 -s code 4 -n POP 10 0 -n AREA 12 3"
               " && dbfadd places 'Zürich' ZH 421878 87.88"
               " && dbfadd places '  Genève  ' GE 203856 15.93"
               " && dbfadd places '' '' 0 0"
               " && dbfadd places 'Bern' BE '' 51.62", &status);
    ASSERT_EQ(status, 0) << "shapelib's dbfcreate and dbfadd (Debian shapelib) are needed";

    // Code page 0 decodes the table as UTF-8, as the code-page test shows.
    const std::string listing = CDbfFields(base + ".dbf", 0);
    EXPECT_EQ(listing, DbfreadFields(base + ".dbf", "utf-8"));
    // The spaces around "Genève" are stripped.
    EXPECT_NE(listing.find("1\tNAME\tGenève\n"), std::string::npos) << listing;

    // dbfdump prints each field as "NAME: raw text", and "(NULL)" for a field it takes as null.
    const std::string dump = RunCommand("dbfdump -m -r '" + base + "'");
    std::map<std::string, std::string> dumped;
    unsigned record = 0;
    size_t at = 0;
    // Each "Record: N" line sets the record number for the lines after it. Each "FIELD: value"
    // line is trimmed and kept unless it is empty or "(NULL)".
    while (at < dump.size())
        {
        size_t end = dump.find('\n', at);
        const std::string line = dump.substr(at, end - at);
        // A last line without a newline ends the loop.
        at = end == std::string::npos ? dump.size() : end + 1;
        if (line.rfind("Record: ", 0) == 0)
            record = unsigned(std::stoul(line.substr(8)));
        else if (size_t colon = line.find(": "); colon != std::string::npos)
            {
            std::string value = line.substr(colon + 2);
            value.erase(0, value.find_first_not_of(' '));
            value.erase(value.find_last_not_of(' ') + 1);
            if (!value.empty() && value != "(NULL)")
                dumped[std::to_string(record) + "\t" + line.substr(0, colon)] = value;
            }
        }
    // The field is created as "code" and is found as "CODE", because CDbf knows field names in
    // upper case.
    CDbf table(String(base + ".dbf"), String(), String("CODE"), String(), 0);
    ASSERT_EQ(table.RecordCount(String("ZH")), 1u);
    EXPECT_EQ(Utf8(table.Find(String("ZH"), String("POP"), 0)), dumped["0\tPOP"]);
    EXPECT_EQ(Utf8(table.Find(String("GE"), String("NAME"), 0)), dumped["1\tNAME"]);
    EXPECT_EQ(Utf8(table.Find(String("BE"), String("AREA"), 0)), dumped["3\tAREA"]);
    // shapelib writes a null number as asterisks, which both read as they stand.
    EXPECT_EQ(Utf8(table.Find(String("BE"), String("POP"), 0)), dumped["3\tPOP"]);
    }

TEST(Dbf, ReadsTablesWrittenByPyshpInTheirCodePage)
    {
    TemporaryFolder folder;
    const std::string path = folder.Path() + "/cities.dbf";
    // pyshp writes the table in cp1251. The third record shares RU-MOW with Moscow and has no
    // name.
    const TemporaryFile writer(
        "import sys, shapefile\n"
        "w = shapefile.Writer(dbf=open(sys.argv[1], 'wb'), encoding='cp1251')\n"
        "w.field('name', 'C', 20); w.field('region', 'C', 12); w.field('pop', 'N', 10, 0)\n"
        "w.record('Москва', 'RU-MOW', 13010112)\n"
        "w.record('Санкт-Петербург', 'RU-SPE', 5601911)\n"
        "w.record(None, 'RU-MOW', 3)\n"
        "w.close()\n");
    int status = 0;
    RunCommand("/usr/bin/python3 " + writer.Path() + " '" + path + "'", &status);
    ASSERT_EQ(status, 0);

    EXPECT_EQ(CDbfFields(path, 1251), DbfreadFields(path, "cp1251"));
    // With the prefix "city:", field names are looked up as "city:" followed by the upper-case
    // name.
    CDbf table(String(path), String("city:"), String("REGION"), String("ISO3166-2"), 1251);
    EXPECT_EQ(table.RecordCount(String("RU-MOW")), 2u);
    EXPECT_EQ(Utf8(table.Find(String("RU-MOW"), String("city:NAME"), 0)), "Москва");
    // The second RU-MOW record's name is blank, so the lookup finds nothing.
    EXPECT_EQ(Utf8(table.Find(String("RU-MOW"), String("city:NAME"), 1)), "(null)");
    EXPECT_EQ(Utf8(table.Find(String("RU-SPE"), String("city:POP"), 0)), "5601911");
    }

TEST(Dbf, ReadsNaturalEarthTables)
    {
    // Natural Earth's tables say ISO-8859-1 in their .cpg files; code page 1252 agrees with it on every byte they hold.
    for (const char* set: { "naturalearth_lowres", "naturalearth_cities" })
        {
        // HALVORINE_TEST_DATA is the root folder of the test data.
        const std::string path = std::string(HALVORINE_TEST_DATA) + "/naturalearth/" + set + "/" + set + ".dbf";
        const std::string listing = CDbfFields(path, 1252);
        EXPECT_EQ(listing, DbfreadFields(path, "cp1252")) << set;
        // Guards against both listings being equal only because both are empty.
        EXPECT_GT(listing.size(), 1000u) << set;
        }
    const std::string lowres = std::string(HALVORINE_TEST_DATA) + "/naturalearth/naturalearth_lowres/naturalearth_lowres.dbf";
    // The countries are keyed by their ISO_A3 codes.
    CDbf countries(String(lowres), String("ne_"), String("ISO_A3"), String(), 1252);
    EXPECT_EQ(Utf8(countries.Find(String("CIV"), String("ne_NAME"), 0)), "Côte d'Ivoire");
    EXPECT_EQ(Utf8(countries.Find(String("SWE"), String("ne_CONTINENT"), 0)), "Europe");
    }
