// What legends show of navigation: a snapshot of the route, the turns ahead and the instruction
// text, and the record that the navigator's thread fills and the drawing thread reads.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "core/string.h"
#include "routing/navigator_turn.h"

namespace HalvorineCore {

class Route;

/** A plain snapshot; distances in metres and times in seconds to the end of the route. */
class LegendNavigationState
    {
    public:
    std::shared_ptr<HalvorineCore::Route> route;
    NavigationState state = NavigationState::KNoRoute;
    NavigatorTurn firstTurn;
    NavigatorTurn secondTurn;
    /** Stored and copied; not drawn. */
    NavigatorTurn continuationTurn;
    double distance = 0;
    double time = 0;
    /** Set by the application; when not empty it replaces the generated instructions. */
    String turnInstruction;
    };

/**
The navigation record of one or more legends. Every operation on the content holds the mutex for
its whole length. The serial grows whenever the route, the state, the turns or the instruction text change,
the route serial whenever the route changes; both only grow (wrapping round) and are read
without the lock, so a reader may see a value already out of date, which only puts a redraw off
to the next drawing.

Lock order: a notice manager's mutex may be held when this record's is taken, never the reverse.
*/
class ThreadSafeNavigationState
    {
    public:
    ThreadSafeNavigationState() = default;
    /** Takes the other's content under its mutex, then stores it under this one's; the counters stay. */
    ThreadSafeNavigationState& operator=(const ThreadSafeNavigationState& aOther);

    void SetRoute(std::shared_ptr<HalvorineCore::Route> aRoute);
    /** Copies the turns, an empty turn for each null pointer, with the distance and time to the end. */
    void SetTurn(const NavigatorTurn& aFirst, const NavigatorTurn* aSecond, const NavigatorTurn* aContinuation, double aDistance,
                 double aTime);
    /** Raises the serial: what the turn panel and the height profile show depends on the state. */
    void SetState(NavigationState aState);
    void SetTurnInstruction(const MString& aText);
    String TurnInstruction() const;
    LegendNavigationState Get() const;

    uint32_t Serial() const noexcept { return m_serial.load(std::memory_order_relaxed); }
    uint32_t RouteSerial() const noexcept { return m_routeSerial.load(std::memory_order_relaxed); }

    private:
    LegendNavigationState m_content;
    mutable std::mutex m_mutex;
    std::atomic<uint32_t> m_serial = 0;
    std::atomic<uint32_t> m_routeSerial = 0;
    };

} // namespace HalvorineCore
