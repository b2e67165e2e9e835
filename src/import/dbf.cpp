/*
 * Reads a dBASE table from a regular file into memory. The constructor opens the file without
 * blocking, reads the header and field descriptors through ReadDbfLayout, and reads each record
 * with ReadRecord, which also captures the key field's trimmed text. It drops deleted records and
 * stable-sorts the rest by key. ReadHeader must run first, since it seeks to 0 and leaves the
 * stream at the descriptors, and ReadDbfLayout clamps the record count that ReadRecord checks
 * indices against. FetchRecords keeps the range selected for one key value, which Find and
 * RecordCount share, so repeated lookups with one key search only once.
 */
#include "import/dbf.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "core/file.h"
#include "core/result.h"
#include "core/stream.h"

namespace HalvorineCore {

namespace {

// Read where a descriptor's first name byte would be, so one byte tells a new field from the end
// of the list.
constexpr uint8_t KDbfFieldListEnd = 0x0D;
// A NUL ends a shorter name earlier, so names are at most this long.
constexpr unsigned KDbfNameLength = 11;
// Made of 11 name bytes, 5 skipped bytes, 1 length byte and 15 further bytes.
constexpr unsigned KDbfDescriptorLength = 32;

/** Orders by UTF-16 units taken as unsigned numbers; a proper prefix comes first. */
bool DbfKeyLess(const MString& a, const MString& b)
    {
    // The comparison is by text and not by number: "12" sorts before "9" because '1' is below '9',
    // and "ab" before "abc".
    return std::lexicographical_compare(a.Data(), a.Data() + a.Length(), b.Data(), b.Data() + b.Length());
    }

// Exact unit-for-unit equality with no case folding; checking the length first keeps std::equal
// within b.
bool DbfSameUnits(const MString& a, const MString& b)
    {
    return a.Length() == b.Length() && std::equal(a.Data(), a.Data() + a.Length(), b.Data());
    }

/** Compares records with key values, for binary searches of the sorted records. */
class TDbfKeyOrder
    {
    public:
    // std::equal_range calls the comparator both as (element, value) and as (value, element), so
    // both overloads are needed.
    bool operator()(const CDbf::TRecord& aRecord, const MString& aKey) const { return DbfKeyLess(aRecord.key, aKey); }
    bool operator()(const MString& aKey, const CDbf::TRecord& aRecord) const { return DbfKeyLess(aKey, aRecord.key); }
    };

// Blank bytes are trimmed from field text and are the only flags, besides '*', that mark a live
// record.
bool DbfBlank(uint8_t aByte) { return aByte == ' ' || aByte == 0; }

/**
The file of a table, opened as a plain name (no designation syntax) and without blocking: a FIFO
would wait for a writer for ever, and a device or folder is no table; either fails with
KErrorInvalidParameter, a name that cannot be opened with KErrorNotFound.
*/
class TDbfFile
    {
    public:
    // O_NONBLOCK lets opening a FIFO return at once instead of waiting for a writer; the mode
    // check below then rejects it.
    explicit TDbfFile(const std::string& aName):
        m_descriptor(open(aName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY))
        {
        // Every open failure, permission included, is reported as KErrorNotFound.
        if (m_descriptor < 0)
            throw Result(KErrorNotFound);
        struct stat status {};
        if (fstat(m_descriptor, &status) != 0 || !S_ISREG(status.st_mode))
            {
            // A throwing constructor does not run the destructor, so the descriptor is closed
            // here.
            close(m_descriptor);
            throw Result(KErrorInvalidParameter);
            }
        }
    ~TDbfFile() { close(m_descriptor); }
    TDbfFile(const TDbfFile&) = delete;
    TDbfFile& operator=(const TDbfFile&) = delete;

    /** The designation of the open file for a file stream, which reads from a duplicate of it. */
    std::string Designation() const { return ":" + std::to_string(m_descriptor); }

    private:
    const int m_descriptor;
    };

} // namespace

CDbf::CDbf(const String& aFileName, const String& aPrefix, const String& aKeyField, const String& aExternalKey, int aCodePage):
    m_prefix(aPrefix),
    m_key_field(aKeyField),
    m_external_key(aExternalKey.Length() ? aExternalKey : aKeyField),
    m_code_page(aCodePage)
    {
    // Declared before the stream so that it is destroyed after it, keeping the descriptor open for
    // as long as the stream exists.
    const TDbfFile file(aFileName.CreateUtf8String());
    SimpleFileInputStream stream(file.Designation(), 65536);
    ReadDbfLayout(stream, m_layout);
    // When no field has the key field's name the index stays -1, and unsigned(-1) matches no field
    // in ReadRecord, so every key stays empty.
    for (size_t i = 0; i < m_layout.fields.size(); i++)
        if (DbfSameUnits(m_layout.fields[i].name, m_key_field))
            {
            m_key_field_index = int(i);
            break;
            }

    // The count is bound by the file's size, so it can size the records.
    m_records.reserve(m_layout.header.recordCount);
    // One record object is reused for every row; ReadRecord clears its tags, and the key is reset
    // by hand.
    TRecord record;
    for (uint32_t i = 0; i < m_layout.header.recordCount; i++)
        {
        bool deleted = false;
        // ReadRecord writes the key only when the key field is non-blank, so without this reset a
        // record would inherit the previous record's key.
        record.key.Set(static_cast<const uint16_t*>(nullptr), 0);
        record.tags.reserve(m_layout.fields.size());
        ReadRecord(stream, m_layout, m_code_page, i, record.tags, deleted, unsigned(m_key_field_index), &record.key);
        if (!deleted)
            m_records.push_back(std::move(record));
        }
    // A stable sort keeps records with equal keys in file order, which is the order Find's aIndex
    // counts in.
    std::stable_sort(m_records.begin(), m_records.end(), [](const TRecord& a, const TRecord& b) { return DbfKeyLess(a.key, b.key); });
    }

void CDbf::ReadHeader(InputStream& aStream, THeader& aHeader)
    {
    // 4 bytes skipped, then 4 + 2 + 2 bytes of counts, then 20 more, which is 32 bytes in all.
    aStream.Seek(0);
    aStream.Skip(4);
    aHeader.recordCount = aStream.ReadUint32LE();
    aHeader.headerLength = aStream.ReadUint16LE();
    aHeader.recordLength = aStream.ReadUint16LE();
    aStream.Skip(20);
    }

void CDbf::ReadFieldDescriptors(InputStream& aStream, std::vector<TFieldLayout>& aFields)
    {
    aFields.clear();
    // Offsets add up the field lengths in descriptor order, so the first field sits at 0 just
    // after the deletion flag.
    int offset = 0;
    for (;;)
        {
        // Every pass consumes a whole descriptor or fails, so a list without its terminator ends
        // at the end of the data.
        int64_t remaining = aStream.KnownRemaining();
        // A negative value means the length is unknown; the size checks are then skipped and the
        // reads alone decide.
        if (remaining == 0)
            throw Result(KErrorCorrupt);
        uint8_t name[KDbfNameLength];
        name[0] = aStream.ReadUint8();
        if (name[0] == KDbfFieldListEnd)
            return;
        // remaining was taken before the first byte was read, so the whole 32-byte descriptor has
        // to fit.
        if (remaining > 0 && remaining < KDbfDescriptorLength)
            throw Result(KErrorCorrupt);
        unsigned read = 0;
        aStream.ReadBytes(name + 1, KDbfNameLength - 1, read);
        if (read < KDbfNameLength - 1)
            throw Result(KErrorCorrupt);
        aStream.Skip(5);  // type and data address
        // A single byte, so a field is at most 255 bytes long, which ReadRecord's 256-byte buffer
        // relies on.
        uint8_t length = aStream.ReadUint8();
        uint8_t rest[KDbfDescriptorLength - KDbfNameLength - 6];
        aStream.ReadBytes(rest, sizeof(rest), read);
        if (read < sizeof(rest))
            throw Result(KErrorCorrupt);

        TFieldLayout field;
        uint16_t units[KDbfNameLength];
        unsigned count = 0;
        for (; count < KDbfNameLength && name[count]; count++)
            {
            // The top bit is dropped and a-z is raised to A-Z, so 'n' becomes 'N' and names match
            // the upper-case key field and lookup names.
            uint16_t unit = name[count] & 0x7F;
            units[count] = unit >= 'a' && unit <= 'z' ? uint16_t(unit - 'a' + 'A') : unit;
            }
        field.name.Set(units, count);
        field.offset = offset;
        field.length = length;
        offset += length;
        aFields.push_back(field);
        }
    }

void CDbf::ReadDbfLayout(InputStream& aStream, TDbfLayout& aLayout)
    {
    ReadHeader(aStream, aLayout.header);
    ReadFieldDescriptors(aStream, aLayout.fields);

    // Bytes past the end read as NUL, a valid deletion flag, so a count larger than the file
    // would add empty records by the billion.
    int64_t remaining = aStream.KnownRemaining();
    // The count is kept when the data length is unknown or there are no records.
    if (remaining < 0 || !aLayout.header.recordCount)
        return;
    // A zero record length is rejected here because the division below needs it.
    if (!aLayout.header.recordLength)
        throw Result(KErrorCorrupt);
    int64_t end = aStream.Position() + remaining;
    // For example, with header length 100, record length 10 and the data ending at 125, (125 - 100
    // + 9) / 10 = 3: the records at 100, 110 and 120 start inside the data.
    int64_t inside = end <= aLayout.header.headerLength ? 0 :
                     (end - aLayout.header.headerLength + aLayout.header.recordLength - 1) / aLayout.header.recordLength;
    // The count can only shrink, never grow.
    if (inside < aLayout.header.recordCount)
        aLayout.header.recordCount = uint32_t(inside);
    }

void CDbf::ReadRecord(InputStream& aStream, const TDbfLayout& aLayout, int aCodePage, unsigned aRecordIndex,
                      std::vector<Tag>& aTags, bool& aDeleted, unsigned aKeyFieldIndex, MString* aKey)
    {
    aTags.clear();
    aDeleted = false;
    if (aRecordIndex >= aLayout.header.recordCount)
        throw Result(KErrorInvalidParameter);

    // 64-bit arithmetic keeps index times length from overflowing; record 2 with header 100 and
    // length 10 starts at 120.
    int64_t start = aLayout.header.headerLength + int64_t(aRecordIndex) * aLayout.header.recordLength;
    aStream.Seek(start);
    uint8_t flag = aStream.ReadUint8();
    if (flag == '*')
        {
        aDeleted = true;
        return;
        }
    if (!DbfBlank(flag))
        throw Result(KErrorCorrupt);

    int64_t remaining = aStream.KnownRemaining();
    // Without a known length there is no end, and each field is read in full.
    int64_t dataEnd = remaining >= 0 ? aStream.Position() + remaining : INT64_MAX;
    uint8_t buffer[256];
    for (size_t i = 0; i < aLayout.fields.size(); i++)
        {
        const TFieldLayout& field = aLayout.fields[i];
        // A record cut short by the end of the data gives what is there.
        int64_t fieldStart = start + 1 + field.offset;
        // With data ending at 125, a record at 120 and a 10-byte field at offset 0, fieldStart is
        // 121 and 4 bytes are read; a field starting past the end reads nothing.
        int64_t length = std::clamp<int64_t>(dataEnd - fieldStart, 0, field.length);
        unsigned read = 0;
        if (length)
            {
            aStream.Seek(fieldStart);
            aStream.ReadBytes(buffer, unsigned(length), read);
            }
        // Leading and trailing spaces and NULs are trimmed; a field left empty gets no tag at all.
        unsigned first = 0;
        while (first < read && DbfBlank(buffer[first]))
            first++;
        while (read > first && DbfBlank(buffer[read - 1]))
            read--;
        if (first == read)
            continue;

        Tag tag;
        tag.key = field.name;
        tag.value.Replace(0, 0, reinterpret_cast<const char*>(buffer + first), read - first, aCodePage);
        // The key is replaced with the trimmed, decoded text, so it compares the same way as the
        // lookup values.
        if (aKey && i == aKeyFieldIndex)
            aKey->Replace(0, aKey->Length(), tag.value.Data(), tag.value.Length());
        aTags.push_back(std::move(tag));
        }
    }

void CDbf::FetchRecords(const MString& aKeyValue)
    {
    // When the key value equals the one that made the current selection, that selection is kept
    // unchanged.
    if (DbfSameUnits(aKeyValue, m_selection_key))
        return;
    if (aKeyValue == "*")
        {
        m_selection_begin = 0;
        m_selection_end = m_records.size();
        }
    else
        {
        // This binary search needs m_records to be sorted by the same DbfKeyLess order that
        // TDbfKeyOrder applies.
        auto range = std::equal_range(m_records.begin(), m_records.end(), aKeyValue, TDbfKeyOrder());
        m_selection_begin = size_t(range.first - m_records.begin());
        m_selection_end = size_t(range.second - m_records.begin());
        }
    m_selection_key = aKeyValue;
    }

unsigned CDbf::RecordCount(const MString& aKeyValue)
    {
    FetchRecords(aKeyValue);
    return unsigned(m_selection_end - m_selection_begin);
    }

const MString* CDbf::Find(const MString& aKeyValue, const MString& aName, unsigned aIndex)
    {
    unsigned prefix = m_prefix.Length();
    // The name must be longer than the prefix: with the prefix "DB_", the name "DB_NAME" looks up
    // the field "NAME".
    if (aName.Length() <= prefix || !std::equal(m_prefix.Data(), m_prefix.Data() + prefix, aName.Data()))
        return nullptr;
    FetchRecords(aKeyValue);
    // aIndex counts within the selection, so 0 is the first record with that key in file order.
    if (aIndex >= m_selection_end - m_selection_begin)
        return nullptr;
    Text field(aName.Data() + prefix, aName.Length() - prefix);
    // Blank fields have no tag, so they fall through to null just as unknown names do.
    for (const Tag& tag: m_records[m_selection_begin + aIndex].tags)
        if (DbfSameUnits(tag.key, field))
            return &tag.value;
    return nullptr;
    }

} // namespace HalvorineCore
