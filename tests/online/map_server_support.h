// Test support for the map server: frameworks that serve the Gothenburg roads and the world map,
// and the reading of the replies' two frames.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/result.h"
#include "core/stream.h"
#include "framework/framework.h"
#include "mapdata/map_object.h"
#include "online/map_server_reply.h"
#include "support/osm_route_map.h"
#include "support/result_of.h"
#include "support/world_map_file.h"

namespace HalvorineTest {

/** A framework over the map file, as a server program would make it; fails the test when it cannot be made. */
inline std::unique_ptr<HalvorineCore::Framework> NewMapFramework(const std::string& aFile, int aWidth = 256, int aHeight = 256,
                                                                 const std::string& aStyleSheet = std::string())
    {
    HalvorineCore::Framework::Param param;
    param.mapFileName = HalvorineCore::String(aFile.c_str());
    param.styleSheetFileName = HalvorineCore::String(aStyleSheet.c_str());
    param.viewWidth = aWidth;
    param.viewHeight = aHeight;
    HalvorineCore::Result result = HalvorineCore::KErrorNone;
    std::unique_ptr<HalvorineCore::Framework> framework = HalvorineCore::Framework::New(result, param);
    EXPECT_NE(framework, nullptr) << aFile << ": " << result;
    return framework;
    }

/** The code and message of an error reply. */
struct MapServerError
    {
    uint32_t code = 0;
    std::string message;
    };

/** Reads an error reply, failing the test unless the reply is exactly one; the code is 0 then. */
inline MapServerError ErrorOfReply(const std::string& aReply)
    {
    MapServerError error;
    if (aReply.size() < 5 || aReply.compare(0, 5, "\xFF\xFF\xFF\xFF\x0F") != 0)
        {
        ADD_FAILURE() << "not an error reply";
        return error;
        }
    HalvorineCore::MemoryInputStream in(reinterpret_cast<const uint8_t*>(aReply.data()), int64_t(aReply.size()));
    in.ReadUint();
    error.code = uint32_t(in.ReadUint());
    error.message = in.ReadUtf8StringWithLengthToStdString();
    EXPECT_TRUE(in.AtEnd());
    return error;
    }

/** The payload of a success reply; fails the test for any other reply. */
inline std::string PayloadOfReply(const std::string& aReply)
    {
    std::vector<uint8_t> payload;
    const uint32_t code = ResultOf([&] { payload = HalvorineCore::MapServerPayload(aReply); });
    EXPECT_EQ(code, HalvorineCore::KErrorNone) << "not a success reply";
    return std::string(payload.begin(), payload.end());
    }

/** The ids of the objects of a payload, read for the database. */
inline std::vector<uint64_t> IdsOfPayload(const std::string& aPayload, HalvorineCore::CMapDataBase& aDataBase)
    {
    std::vector<uint64_t> ids;
    HalvorineCore::MemoryInputStream in(reinterpret_cast<const uint8_t*>(aPayload.data()), int64_t(aPayload.size()));
    while (!in.AtEnd())
        ids.push_back(HalvorineCore::CBasicMapObject::NewObjectInMapCoords(in, aDataBase)->Id());
    return ids;
    }

} // namespace HalvorineTest
