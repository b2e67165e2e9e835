// dBASE III tables joined to the objects that import rules convert.
#pragma once

#include <cstdint>
#include <vector>

#include "core/string.h"
#include "import/tag.h"

namespace HalvorineCore {

class InputStream;

/**
A dBASE table read whole into memory and sorted by the text of one key field, so that import rules
can look up a field of the records whose key matches a value of the object being converted.
Every field is read as text; deleted records are left out. Lookups keep the last selection, so the
repeated look-ups of one object's fields cost one comparison each. Not for use by two threads at once.
*/
class CDbf
    {
    public:
    class THeader
        {
        public:
        uint32_t recordCount = 0;
        /** Bytes before the first record. */
        uint16_t headerLength = 0;
        /** Bytes of one record, the deletion flag included. */
        uint16_t recordLength = 0;
        };

    class TFieldLayout
        {
        public:
        /** Upper case, 7-bit. */
        TextBuffer<11> name;
        /** Within the record, after the one-byte deletion flag. */
        int offset = 0;
        int length = 0;
        };

    class TDbfLayout
        {
        public:
        THeader header;
        std::vector<TFieldLayout> fields;
        };

    class TRecord
        {
        public:
        /** The key field's text; empty when the record has none. */
        String key;
        /** Field name and text of every field that is not blank, in field order. */
        std::vector<Tag> tags;
        };

    /**
    Reads the table named by aFileName. Field names are upper case: aKeyField must be too.
    aExternalKey names the object variable whose value is looked up in the key field, or is "*";
    empty, it becomes aKeyField. aCodePage decodes the fields: 0 for UTF-8, else 1251, 1252 or
    1256. The name is a plain file name, which must name a regular file (KErrorInvalidParameter
    else; the file is opened without blocking). Throws KErrorNotFound when the file cannot be
    opened, the stream's result when it cannot be read and KErrorCorrupt for a damaged table.
    */
    CDbf(const String& aFileName, const String& aPrefix, const String& aKeyField, const String& aExternalKey, int aCodePage);

    /**
    The text of field aName minus the prefix in the aIndex-th record whose key is aKeyValue ("*" for
    every record), or null when aName does not start with the prefix, names no field, the field is
    blank, or there are not that many records. The text is owned by the table.
    */
    const MString* Find(const MString& aKeyValue, const MString& aName, unsigned aIndex);
    /** Selects the records whose key is aKeyValue, or every record for "*". */
    void FetchRecords(const MString& aKeyValue);
    /** The number of records whose key is aKeyValue, or of every record for "*". */
    unsigned RecordCount(const MString& aKeyValue);

    const String& Prefix() const { return m_prefix; }
    const String& ExternalKey() const { return m_external_key; }

    /** The record count and lengths; the stream is left after the 32-byte header. */
    static void ReadHeader(InputStream& aStream, THeader& aHeader);
    /** The field descriptors from the stream's position up to their terminator. */
    static void ReadFieldDescriptors(InputStream& aStream, std::vector<TFieldLayout>& aFields);
    /**
    The header and the field descriptors. The record count is cut to the records that start
    inside the stream, since bytes past its end would read as valid empty records.
    */
    static void ReadDbfLayout(InputStream& aStream, TDbfLayout& aLayout);
    /**
    Reads record aRecordIndex: aDeleted says whether it is marked deleted (and then nothing else is
    read), aTags gets its non-blank fields, and aKey, when given, the text of field aKeyFieldIndex.
    KErrorInvalidParameter for an index beyond the count, KErrorCorrupt for a flag byte other than
    "*", space or NUL.
    */
    static void ReadRecord(InputStream& aStream, const TDbfLayout& aLayout, int aCodePage, unsigned aRecordIndex,
                           std::vector<Tag>& aTags, bool& aDeleted, unsigned aKeyFieldIndex, MString* aKey);

    private:
    String m_prefix;
    String m_key_field;
    String m_external_key;
    int m_key_field_index = -1;
    int m_code_page = 0;
    TDbfLayout m_layout;
    /** Sorted by key, records with equal keys in file order. */
    std::vector<TRecord> m_records;
    // The current selection, [begin, end) in m_records, and the key value that made it.
    size_t m_selection_begin = 0;
    size_t m_selection_end = 0;
    String m_selection_key;
    };

} // namespace HalvorineCore
