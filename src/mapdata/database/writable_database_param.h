// What a new writable map database is made with.
#pragma once

#include <memory>

#include "core/string.h"

namespace HalvorineCore {

class Projection;

/** The parameters of a new writable map database; the file name serves the kinds kept in a file. */
class CWritableDataBaseParam
    {
    public:
    /** May be null. */
    std::shared_ptr<HalvorineCore::Projection> projection;
    String dataSetName;
    String copyright;
    String fileName;
    };

} // namespace HalvorineCore
