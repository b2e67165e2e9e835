// Test support for the vector-tile server: a GPU side that draws nothing and records what the
// server hands it, frame by frame.
#pragma once

#include <algorithm>
#include <atomic>
#include <climits>
#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

#include "framework/framework.h"
#include "render/gles/vector_tile_map_store.h"
#include "render/gles/vector_tile_server.h"

namespace HalvorineTest {

/** What a tile worker built: the tile, its groups and the objects they cover. */
class RecordedTileData: public HalvorineCore::CTileDrawData
    {
    public:
    bool Init() override
        {
        initCount++;
        return initResult;
        }

    HalvorineCore::VectorTileSpec request;
    /** The groups as made; their object lists went with the store, so the pointers to them are cleared. */
    std::vector<HalvorineCore::TVectorObjectGroup> groups;
    size_t objectCount = 0;
    size_t lineCount = 0;
    size_t polygonCount = 0;
    /** The bounds of every object of the groups, in tile-local coordinates. */
    HalvorineCore::Rect bounds { INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN };
    int initCount = 0;
    bool initResult = true;
    };

class RecordedLabelData: public HalvorineCore::CLabelDrawData
    {
    public:
    bool Init() override { return true; }

    HalvorineCore::ViewState viewState;
    std::vector<HalvorineCore::CPositionedLabel> labels;
    };

/** One frame as the helper saw it. */
class RecordedFrame
    {
    public:
    std::vector<HalvorineCore::RectFP> missing;
    /** The tiles in drawing order: their data as the server set it for the frame. */
    std::vector<RecordedTileData*> tiles;
    std::vector<const HalvorineCore::CLabelDrawData*> labels;
    std::vector<HalvorineCore::TFallbackMask> masks;
    HalvorineCore::TMapState state;
    };

/**
Draws nothing. The workers' calls may be switched off, so that a test can put results of its own
into the server's queues while the workers run.
*/
class RecordingHelper: public HalvorineCore::CVectorTileHelper
    {
    public:
    explicit RecordingHelper(bool aLabels = true) { labels = aLabels; }

    std::unique_ptr<HalvorineCore::CTileDrawData> CreateDrawData(const HalvorineCore::CVectorTileMapStore& aStore) override
        {
        tileCalls++;
        if (!makeTiles)
            return nullptr;
        auto data = std::make_unique<RecordedTileData>();
        data->request = aStore.Request();
        data->groups = aStore.Groups();
        for (HalvorineCore::TVectorObjectGroup& group: data->groups)
            {
            const size_t count = group.end - group.first;
            data->objectCount += count;
            (group.kind == HalvorineCore::TVectorObjectKind::KLine ? data->lineCount : data->polygonCount) += count;
            for (uint32_t i = group.first; i < group.end; i++)
                {
                const HalvorineCore::Rect box = (*group.objects)[i]->CBox();
                data->bounds = HalvorineCore::Rect(std::min(data->bounds.min.x, box.min.x), std::min(data->bounds.min.y, box.min.y),
                                                   std::max(data->bounds.max.x, box.max.x), std::max(data->bounds.max.y, box.max.y));
                }
            group.objects = nullptr;
            }
        return data;
        }

    std::unique_ptr<HalvorineCore::CLabelDrawData> CreateLabelDrawData(HalvorineCore::Framework&,
                                                                       const std::vector<HalvorineCore::CPositionedLabel>& aLabels,
                                                                       HalvorineCore::PositionedBitmap,
                                                                       const HalvorineCore::ViewState& aViewState) override
        {
        labelCalls++;
        if (!makeLabels)
            return nullptr;
        auto data = std::make_unique<RecordedLabelData>();
        data->viewState = aViewState;
        data->labels = aLabels;
        return data;
        }

    void OnLocationIconChange(const HalvorineCore::Bitmap&, const HalvorineCore::RectFP&) override { locationIconChanges++; }

    void OnStartDrawing(const HalvorineCore::TMapState& aState, const std::vector<HalvorineCore::RectFP>& aMissing,
                        HalvorineCore::Color, HalvorineCore::Color, HalvorineCore::Color) override
        {
        frames.emplace_back();
        frames.back().state = aState;
        frames.back().missing = aMissing;
        }

    void DrawFrame(const std::vector<HalvorineCore::CTileDrawData*>& aTiles, const std::vector<HalvorineCore::CLabelDrawData const*>& aLabels,
                   const std::vector<HalvorineCore::TFallbackMask>& aMasks, bool) override
        {
        RecordedFrame& frame = frames.back();
        for (HalvorineCore::CTileDrawData* tile: aTiles)
            frame.tiles.push_back(static_cast<RecordedTileData*>(tile));
        frame.labels = aLabels;
        frame.masks = aMasks;
        }

    std::atomic<bool> makeTiles = true;
    std::atomic<bool> makeLabels = true;
    std::atomic<int> tileCalls = 0;
    std::atomic<int> labelCalls = 0;
    int locationIconChanges = 0;
    /** Written on the drawing thread only. */
    std::vector<RecordedFrame> frames;
    };

/**
Waits until the server's tile workers have nothing pending or running: for at most two minutes,
which only a hang takes, however loaded the machine.
*/
inline bool WaitForIdleTileWorkers(HalvorineCore::CVectorTileServer& aServer, std::chrono::seconds aLimit = std::chrono::minutes(2))
    {
    return aServer.TileTasks().WaitUntilIdle(std::chrono::steady_clock::now() + aLimit);
    }

inline bool WaitForIdleLabelWorker(HalvorineCore::CVectorTileServer& aServer, std::chrono::seconds aLimit = std::chrono::minutes(2))
    {
    return aServer.LabelTasks().WaitUntilIdle(std::chrono::steady_clock::now() + aLimit);
    }

} // namespace HalvorineTest
