// Reads arbitrary bytes as a dBASE table, through a file as import rules open one. A damaged table
// fails with corrupt data only; a table that was read has no more records than its bytes can
// start, every tag a non-empty text of a known field, and lookups by key that agree with a scan.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include <unistd.h>

#include "core/result.h"
#include "core/stream.h"
#include "import/dbf.h"
#include "support/wire_format_fuzz.h"

using namespace HalvorineCore;
using HalvorineTest::Check;

namespace {

const std::string& TablePath()
    {
    static const std::string path = "/tmp/halvorine-dbf-fuzz-" + std::to_string(getpid()) + ".dbf";
    return path;
    }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
    {
    if (FILE* file = std::fopen(TablePath().c_str(), "wb"))
        {
        Check(std::fwrite(aData, 1, aSize, file) == aSize);
        std::fclose(file);
        }

    // The statics on a memory stream, which fails at the end of its data rather than reading zeros.
    MemoryInputStream memory(aData, int64_t(aSize));
    CDbf::TDbfLayout layout;
    try
        {
        CDbf::ReadDbfLayout(memory, layout);
        }
    catch (const Result& r)
        {
        Check(uint32_t(r) == KErrorCorrupt || uint32_t(r) == KErrorEndOfData);
        return 0;
        }
    if (layout.header.recordCount)
        Check(layout.header.headerLength + uint64_t(layout.header.recordCount - 1) * layout.header.recordLength < aSize);

    // The first field is the key; the table is read again from the file.
    const String key = layout.fields.empty() ? String() : String(layout.fields.front().name);
    String name("p:");
    name.Append(key);
    bool keyUnique = true;
    for (size_t i = 1; i < layout.fields.size(); i++)
        keyUnique &= !(layout.fields[i].name == layout.fields.front().name);
    try
        {
        CDbf table(String(TablePath()), String("p:"), key, String(), 1252);
        unsigned all = table.RecordCount(String("*"));
        Check(all <= layout.header.recordCount);
        for (unsigned i = 0; i < all && i < 64; i++)
            {
            const MString* value = table.Find(String("*"), name, i);
            Check(!value || value->Length() > 0);
            // A key value of "*" selects every record rather than those with that key; with two
            // fields of the key's name, the value found may be the other field's.
            if (value && !(*value == "*") && keyUnique)
                {
                const String keyValue(*value);
                unsigned count = table.RecordCount(keyValue);
                Check(count >= 1 && count <= all);
                Check(table.Find(keyValue, name, count - 1) != nullptr);
                Check(table.Find(keyValue, name, count) == nullptr);
                }
            }
        }
    catch (const Result& r)
        {
        Check(uint32_t(r) == KErrorCorrupt);
        }
    return 0;
    }
