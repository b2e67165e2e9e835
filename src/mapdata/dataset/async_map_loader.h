// Opening map files on a worker thread and adding them to a data set.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "core/result.h"
#include "core/string.h"
#include "mapdata/database/map_database.h"

namespace HalvorineCore {

class FrameworkMapDataSet;
enum class FilePolicy;

/** Called after a background load with its result, the file designation and the key. */
using AsyncMapLoaderCallback = std::function<void(Result, const String&, const std::string&)>;

/** One request to load a map file. Requests are the same when their names and keys are. */
class AsyncMapLoaderTask
    {
    public:
    /** A null tile gives (0, 0, -1). */
    AsyncMapLoaderTask(FilePolicy aPolicy, AsyncMapLoaderCallback aCallback, const MString& aName, const std::string& aKey,
                       const TileXYZ* aTile);
    ~AsyncMapLoaderTask();

    /** The same name, UTF-16 unit for unit, and the same key bytes. */
    bool operator==(const AsyncMapLoaderTask& aOther) const;
    /** By name, UTF-16 units as unsigned numbers, then by key bytes as unsigned numbers; a prefix comes first. */
    bool operator<(const AsyncMapLoaderTask& aOther) const;

    FilePolicy policy;
    /** May be empty. */
    AsyncMapLoaderCallback callback;
    String name;
    std::string key;
    TileXYZ tile;
    };

/**
Opens map files one at a time on a thread of its own and adds them to the data set that owns it,
in the order they were asked for. A request for a file already waiting or being loaded is
dropped without its callback; every other request gets exactly one callback call, on the
loader's thread. The thread never calls into the data set while holding the loader's mutex, so
the data set may queue requests while holding its own.
*/
class AsyncMapLoader
    {
    public:
    /** Starts the thread; the data set must outlive the loader. */
    explicit AsyncMapLoader(FrameworkMapDataSet& aDataSet);
    AsyncMapLoader(const AsyncMapLoader&) = delete;
    AsyncMapLoader& operator=(const AsyncMapLoader&) = delete;
    /** Lets a load in progress finish, with its callback, drops the queued ones and joins the thread. */
    ~AsyncMapLoader();

    void LoadMap(FilePolicy aPolicy, AsyncMapLoaderCallback aCallback, const MString& aName, const std::string& aKey, const TileXYZ* aTile);

    private:
    void Run();

    FrameworkMapDataSet& m_dataSet;
    std::deque<AsyncMapLoaderTask> m_queue;
    /** The request being loaded; one thread, so at most one. */
    std::set<AsyncMapLoaderTask> m_inProgress;
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_stop = false;
    /** Last, so that everything it uses exists before it starts. */
    std::thread m_thread;
    };

} // namespace HalvorineCore
