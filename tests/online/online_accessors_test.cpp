#include "online/online_accessors.h"

#include <gtest/gtest.h>

#include "core/stream.h"
#include "support/result_of.h"
#include "support/test_files.h"
#include "support/unknown_length_stream.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

TEST(OnlineAccessors, PassFilesOnAndRefuseAddressesTheyCannotServe)
    {
    OnlineType1MapDataAccessor remote;
    Mvt::Accessor tiles;
    const std::string folder = TemporaryDirectory("online_accessors");
    for (CMapDataAccessor* accessor: { static_cast<CMapDataAccessor*>(&remote), static_cast<CMapDataAccessor*>(&tiles) })
        {
        // Files, even missing ones, are for other accessors: they are not opened here.
        EXPECT_EQ(ResultOf([&] { accessor->NewDataBase(String(folder + "/none.hvm1")); }), KErrorUnimplemented);
        EXPECT_EQ(ResultOf([&] { accessor->NewDataBase(std::make_unique<MemoryInputStream>(nullptr, 0)); }), KErrorUnimplemented);
        EXPECT_EQ(accessor->WritableMapType(), -1);
        }
    // A remote map file is the map server's: a server that cannot be reached is a network failure.
    EXPECT_EQ(ResultOf([&] { remote.NewOnlineDataBase(String("http://127.0.0.1:1/world.hvm1"), ""); }), KErrorInternetIo);
    EXPECT_EQ(ResultOf([&] { remote.NewOnlineDataBase(String("https://tiles.example.com/{z}/{x}/{y}.pbf"), "key"); }), KErrorUnknownDataFormat);
    // Vector tiles take any address; a key that may not go to it is refused before anything is sent.
    EXPECT_EQ(ResultOf([&] { tiles.NewOnlineDataBase(String("http://tiles.example.com/v4"), "key"); }), KErrorInvalidParameter);
    }
