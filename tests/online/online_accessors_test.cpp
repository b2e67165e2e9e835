#include "online/online_accessors.h"

#include <gtest/gtest.h>

#include "core/stream.h"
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
        EXPECT_EQ(FailureOf([&] { accessor->NewDataBase(String(folder + "/none.hvm1")); }), 7u);
        EXPECT_EQ(FailureOf([&] { accessor->NewDataBase(std::make_unique<MemoryInputStream>(nullptr, 0)); }), 7u);
        EXPECT_EQ(FailureOf([&] { accessor->NewOnlineDataBase(String("https://maps.example.com/world.hvm1"), ""); }), 11u);
        EXPECT_EQ(FailureOf([&] { accessor->NewOnlineDataBase(String("https://tiles.example.com/{z}/{x}/{y}.pbf"), "key"); }), 11u);
        EXPECT_EQ(accessor->WritableMapType(), -1);
        }
    }
