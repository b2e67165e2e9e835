// What the fuzz targets of route tables share: the fuzzed bytes opened as a map file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/stream.h"
#include "mapdata/mapfile/type1_map_database.h"
#include "support/result_of.h"

namespace HalvorineFuzz {

/** The input, in an allocation of its own size so that an overrun shows, and the map file over it. */
struct FuzzedMapFile
    {
    std::vector<uint8_t> input;
    std::unique_ptr<HalvorineCore::CType1MapDataBase> dataBase;
    };

/** The map file of the bytes; a null database when they are too many to try or no map file opens over them. */
inline FuzzedMapFile OpenFuzzedMapFile(const uint8_t* aData, size_t aSize)
    {
    FuzzedMapFile file;
    if (aSize > 262144)
        return file;
    file.input.assign(aData, aData + aSize);
    (void)HalvorineTest::ResultOf([&] {
        file.dataBase = std::make_unique<HalvorineCore::CType1MapDataBase>(
            std::make_unique<HalvorineCore::MemoryInputStream>(file.input.data(), int64_t(file.input.size()))); });
    return file;
    }

} // namespace HalvorineFuzz
