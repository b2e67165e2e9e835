/*
 * Keeps the navigation record consistent across threads: each setter replaces its part of the
 * snapshot under the mutex and raises the serial, SetRoute the route serial as well, while Get and
 * TurnInstruction copy out under the same mutex.
 */
#include "framework/legend_navigation_state.h"

#include <utility>

#include "routing/route.h"

namespace HalvorineCore {

ThreadSafeNavigationState& ThreadSafeNavigationState::operator=(const ThreadSafeNavigationState& aOther)
    {
    // Self-assignment would only copy the content onto itself, so it returns early.
    if (&aOther == this)
        return *this;
    // One mutex at a time, so that two records copied into each other on two threads cannot deadlock.
    LegendNavigationState content = aOther.Get();
    std::lock_guard<std::mutex> lock(m_mutex);
    // Moved in, so the route pointer changes hands without a new reference; the serials stay as
    // they were, so Serial() does not show this assignment.
    m_content = std::move(content);
    return *this;
    }

void ThreadSafeNavigationState::SetRoute(std::shared_ptr<HalvorineCore::Route> aRoute)
    {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_content.route = std::move(aRoute);
    // Relaxed order is enough: the add happens under the lock, and readers use the serial only as
    // a hint to redraw.
    m_serial.fetch_add(1, std::memory_order_relaxed);
    m_routeSerial.fetch_add(1, std::memory_order_relaxed);
    }

void ThreadSafeNavigationState::SetTurn(const NavigatorTurn& aFirst, const NavigatorTurn* aSecond, const NavigatorTurn* aContinuation,
                                        double aDistance, double aTime)
    {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_content.firstTurn = aFirst;
    // A null pointer clears the slot, so a turn from an earlier call does not linger.
    m_content.secondTurn = aSecond ? *aSecond : NavigatorTurn();
    m_content.continuationTurn = aContinuation ? *aContinuation : NavigatorTurn();
    m_content.distance = aDistance;
    m_content.time = aTime;
    m_serial.fetch_add(1, std::memory_order_relaxed);
    }

void ThreadSafeNavigationState::SetState(NavigationState aState)
    {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_content.state = aState;
    // The turn panel's diagram, instructions and the position on the height profile follow the state.
    m_serial.fetch_add(1, std::memory_order_relaxed);
    }

void ThreadSafeNavigationState::SetTurnInstruction(const MString& aText)
    {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_content.turnInstruction = aText;
    m_serial.fetch_add(1, std::memory_order_relaxed);
    }

String ThreadSafeNavigationState::TurnInstruction() const
    {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_content.turnInstruction;
    }

LegendNavigationState ThreadSafeNavigationState::Get() const
    {
    std::lock_guard<std::mutex> lock(m_mutex);
    // A copy taken under the lock, so its fields never mix two updates; the route itself is
    // shared, not copied.
    return m_content;
    }

} // namespace HalvorineCore
