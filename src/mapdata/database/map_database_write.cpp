// Saving a map database to a file.

#include "mapdata/database/map_database.h"

#include <string>

#include "core/file.h"
#include "core/result.h"
#include "search/find.h"

namespace HalvorineCore {

void CMapDataBase::Write(const MString& aFileName, FileType aType)
    {
    // What cannot be written is refused before anything is made.
    if (aType != FileType::KHvmsFile && aType != FileType::KKmlFile && aType != FileType::KSqliteFile)
        throw Result(7);
    if (aType == FileType::KSqliteFile && m_pointFormat != KPointFormat32ndsOfMetre)
        throw Result(7);

    // The file is made beside the target and replaces it only when complete: a failure, such as
    // an object that the format cannot carry, leaves an existing file as it was.
    const std::string name = aFileName.CreateUtf8String();
    if (aType == FileType::KSqliteFile)
        {
        FileReplacement replacement(name);
        WriteHvsql(String(replacement.TemporaryName()));
        replacement.Commit();
        }
    else if (aType == FileType::KKmlFile)
        ReplaceFile(name, [this](OutputStream& aStream) { WriteKml(aStream); });
    else
        ReplaceFile(name, [this](OutputStream& aStream) { WriteHvms(aStream, FindParam()); });
    }

// The writers of KML and SQLite maps come with those kinds; until then this database cannot be
// saved in them. The serialised in-memory form is written in mapdata/writable/hvms.cpp.

void CMapDataBase::WriteKml(OutputStream&)
    {
    throw Result(7);
    }

void CMapDataBase::WriteHvsql(const MString&)
    {
    throw Result(7);
    }

} // namespace HalvorineCore
