// Test support for the map data set: a framework double, small map files whose text says what
// database they make, and an accessor that opens them and records on which thread it did.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/result.h"
#include "core/stream.h"
#include "framework/framework.h"
#include "framework/framework_engine.h"
#include "geometry/projection.h"
#include "graphics/text/engine.h"
#include "mapdata/database/map_data_accessor.h"
#include "mapdata/dataset/map_data_set.h"
#include "render/map.h"
#include "support/test_database.h"
#include "support/test_files.h"

namespace HalvorineTest {

/**
A database that stands for a map file: the test database, with a copy for other threads that
carries the base state (handle, name, extent, layers, flags) and no objects.
*/
class FileDataBase final: public TestDataBase
    {
    public:
    using TestDataBase::TestDataBase;

    std::unique_ptr<HalvorineCore::CMapDataBase> ThreadSafeCopy(bool) override
        {
        auto copy = std::make_unique<FileDataBase>();
        copy->CopyHelper(*this);
        return copy;
        }
    };

/**
Opens the files written by WriteMapText: whitespace-separated words, the first four the extent
(min x, min y, max x, max y), then "layer=<name>" for each layer, "eqc" for the plate carrée
projection in place of Web Mercator, "none" for no projection. A file whose own name (not its
directory's) holds "gate" waits in the opening until Open() is called. Every opening is recorded
with its thread.
*/
class FileDataBaseAccessor final: public HalvorineCore::CMapDataAccessor
    {
    public:
    class Record
        {
        public:
        std::mutex mutex;
        std::condition_variable condition;
        std::vector<std::string> names;
        std::vector<std::thread::id> threads;
        bool gateEntered = false;
        bool gateOpen = false;

        /** Lets a waiting gate file finish opening. */
        void Open()
            {
                {
                std::lock_guard lock(mutex);
                gateOpen = true;
                }
            condition.notify_all();
            }
        /** Waits until a gate file is being opened. */
        void WaitForGate()
            {
            std::unique_lock lock(mutex);
            condition.wait(lock, [this] { return gateEntered; });
            }
        };

    explicit FileDataBaseAccessor(std::shared_ptr<Record> aRecord): m_record(std::move(aRecord)) { }

    using HalvorineCore::CMapDataAccessor::NewDataBase;
    std::unique_ptr<HalvorineCore::CMapDataBase> NewDataBase(std::unique_ptr<HalvorineCore::InputStream> aStream) override
        {
        using namespace HalvorineCore;
        const std::string name = aStream->StreamName();
            {
            std::unique_lock lock(m_record->mutex);
            m_record->names.push_back(name);
            m_record->threads.push_back(std::this_thread::get_id());
            if (name.find("gate", name.rfind('/') + 1) != std::string::npos)
                {
                m_record->gateEntered = true;
                m_record->condition.notify_all();
                m_record->condition.wait(lock, [this] { return m_record->gateOpen; });
                }
            }
        std::string text(size_t(aStream->StreamLength()), '\0');
        unsigned read = 0;
        aStream->ReadBytes(reinterpret_cast<uint8_t*>(text.data()), unsigned(text.size()), read);
        std::istringstream words(text);
        Rect extent;
        words >> extent.min.x >> extent.min.y >> extent.max.x >> extent.max.y;
        auto dataBase = std::make_unique<FileDataBase>();
        dataBase->SetExtent(extent);
        std::string word;
        while (words >> word)
            {
            if (word.rfind("layer=", 0) == 0)
                dataBase->AppendLayer(String(word.substr(6)));
            else if (word == "eqc")
                dataBase->SetProjection(std::make_shared<Projection>(String(KPlateCarreeProj4Text)));
            else if (word == "none")
                dataBase->SetProjection(nullptr);
            }
        return dataBase;
        }

    private:
    std::shared_ptr<Record> m_record;
    };

/** An engine whose only accessor opens the files of WriteMapText, recording into aRecord. */
inline std::shared_ptr<HalvorineCore::FrameworkEngine> FileTestEngine(std::shared_ptr<FileDataBaseAccessor::Record> aRecord)
    {
    auto engine = std::make_shared<HalvorineCore::CEngine>();
    engine->LoadMapDataAccessor(std::make_unique<FileDataBaseAccessor>(std::move(aRecord)));
    return std::make_shared<HalvorineCore::FrameworkEngine>(std::move(engine));
    }

/** A main map in Web Mercator with the extent given. */
inline std::unique_ptr<FileDataBase> MainMap(const HalvorineCore::Rect& aExtent = HalvorineCore::Rect(0, 0, 1000, 1000))
    {
    auto dataBase = std::make_unique<FileDataBase>(std::vector<const char*> { "main" });
    dataBase->SetExtent(aExtent);
    dataBase->SetName("main.map");
    return dataBase;
    }

/** A directory of its own for the running test, emptied first. */
inline std::string TestDirectory()
    {
    return TemporaryDirectory(std::string("data_set_test_") + ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name());
    }

/** Writes a map file for FileDataBaseAccessor; returns its name. */
inline std::string WriteMapText(const std::string& aName, const std::string& aText)
    {
    std::filesystem::create_directories(std::filesystem::path(aName).parent_path());
    std::ofstream(aName, std::ios::binary) << aText;
    return aName;
    }

/**
A framework standing in for the real one: it owns a data set and a view over it, records every
change reported, and has a view rectangle, scale and resolution that tests set.
*/
class TestFramework final: public HalvorineCore::Framework
    {
    public:
    explicit TestFramework(std::shared_ptr<HalvorineCore::FrameworkMapDataSet> aDataSet)
        {
        m_map_data_set = std::move(aDataSet);
        m_map = std::make_shared<HalvorineCore::CMap>(m_map_data_set);
        m_map_data_set->SetFramework(this);
        }
    ~TestFramework() override { m_map_data_set->OnFrameworkDestroyed(); }

    void HandleMapChange(const HalvorineCore::MapChange& aChange) override
        {
            {
            std::lock_guard lock(m_mutex);
            m_changes.push_back(aChange);
            }
        m_condition.notify_all();
        }
    HalvorineCore::Result GetView(HalvorineCore::RectFP& aRect, HalvorineCore::CoordType) const override
        {
        std::lock_guard lock(m_mutex);
        aRect = m_view;
        return HalvorineCore::KErrorNone;
        }
    double ScaleDenominator() const override
        {
        std::lock_guard lock(m_mutex);
        return m_scale;
        }
    double ResolutionDpi() const override { return 72; }

    void SetView(const HalvorineCore::RectFP& aView, double aScale)
        {
        std::lock_guard lock(m_mutex);
        m_view = aView;
        m_scale = aScale;
        }
    std::vector<HalvorineCore::MapChange> Changes() const
        {
        std::lock_guard lock(m_mutex);
        return m_changes;
        }
    void ClearChanges()
        {
        std::lock_guard lock(m_mutex);
        m_changes.clear();
        }
    /** Waits until the data set holds aCount databases; false if it does not within a minute. */
    bool WaitForMapCount(uint32_t aCount)
        {
        // The data set's mutex is never taken under this one: it reports changes holding its own.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        for (;;)
            {
            size_t seen;
                {
                std::lock_guard lock(m_mutex);
                seen = m_changes.size();
                }
            if (m_map_data_set->MapCount() == aCount)
                return true;
            std::unique_lock lock(m_mutex);
            if (!m_condition.wait_until(lock, deadline, [&] { return m_changes.size() != seen; }))
                return false;
            }
        }
    HalvorineCore::FrameworkMapDataSet& DataSet() { return *m_map_data_set; }
    const std::shared_ptr<HalvorineCore::FrameworkMapDataSet>& SharedDataSet() { return m_map_data_set; }

    private:
    mutable std::mutex m_mutex;
    std::condition_variable m_condition;
    std::vector<HalvorineCore::MapChange> m_changes;
    HalvorineCore::RectFP m_view;
    double m_scale = 10000;
    };

} // namespace HalvorineTest
