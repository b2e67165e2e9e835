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
        throw Result(KErrorUnimplemented);
    if (aType == FileType::KSqliteFile && m_pointFormat != KPointFormat32ndsOfMetre)
        throw Result(KErrorUnimplemented);

    // The file is made beside the target and replaces it only when complete: a failure, such as
    // an object that the format cannot carry, leaves an existing file as it was. The SQLite
    // writer does so itself.
    const std::string name = aFileName.CreateUtf8String();
    if (aType == FileType::KSqliteFile)
        WriteHvsql(aFileName);
    else if (aType == FileType::KKmlFile)
        ReplaceFile(name, [this](OutputStream& aStream) { WriteKml(aStream); });
    else
        ReplaceFile(name, [this](OutputStream& aStream) { WriteHvms(aStream, FindParam()); });
    }

// The writers of the file kinds are in mapdata/writable/hvms.cpp (the serialised in-memory form),
// mapdata/exchange/kml_writer.cpp (KML) and mapdata/writable/sqlite_writer.cpp (SQLite maps).

} // namespace HalvorineCore
