// Fonts, the resolution, observers and the navigation queries of the framework.
#include "framework/framework.h"

#include <algorithm>

#include "core/outcome.h"
#include "framework/framework_engine.h"
#include "render/map.h"

namespace HalvorineCore {

namespace {

/** Whether two weak pointers share ownership of one object; neither is locked. */
bool SameObserver(const std::weak_ptr<MFrameworkObserver>& aA, const std::weak_ptr<MFrameworkObserver>& aB)
    {
    return !aA.owner_before(aB) && !aB.owner_before(aA);
    }

} // namespace

Result Framework::LoadFont(const String& aFileName)
    {
    return FontLoaded(m_framework_engine->LoadFont(aFileName));
    }

Result Framework::LoadFont(const uint8_t* aData, uint32_t aLength, bool aCopyData)
    {
    return FontLoaded(m_framework_engine->LoadFont(aData, aLength, aCopyData));
    }

Result Framework::FontLoaded(Result aResult)
    {
    if (aResult)
        return aResult;
    // The view cannot see that the engine has a new font: its style is compiled again.
    m_map->InvalidateStyle();
    ClearMapDrawn();
    return Outcome([&] { StyleChanged(); });
    }

Result Framework::SetResolutionDpi(double aDpi)
    {
    return Outcome([&]
        {
        m_map->SetPixelSize(72 / aDpi);
        // Made again at the new resolution when next wanted.
        m_tile_server.reset();
        HandleChangedView();
        });
    }

double Framework::ResolutionDpi() const
    {
    return 72 / m_map->PixelSize();
    }

// Observers.

void Framework::AddObserver(std::weak_ptr<MFrameworkObserver> aObserver)
    {
    DeleteNullObservers();
    // Locked outside the list's lock: if this is the last owner, the observer goes here.
    if (!aObserver.lock())
        return;
    std::lock_guard lock(m_observer_mutex);
    const bool present = std::any_of(m_observers.begin(), m_observers.end(), [&aObserver](const std::weak_ptr<MFrameworkObserver>& aEntry)
        {
        return !aEntry.expired() && SameObserver(aEntry, aObserver);
        });
    if (!present)
        m_observers.push_back(std::move(aObserver));
    }

void Framework::RemoveObserver(std::weak_ptr<MFrameworkObserver> aObserver)
    {
    if (aObserver.expired())
        return;
    std::lock_guard lock(m_observer_mutex);
    std::erase_if(m_observers, [&aObserver](const std::weak_ptr<MFrameworkObserver>& aEntry)
        {
        return aEntry.expired() || SameObserver(aEntry, aObserver);
        });
    }

void Framework::DeleteNullObservers()
    {
    std::lock_guard lock(m_observer_mutex);
    std::erase_if(m_observers, [](const std::weak_ptr<MFrameworkObserver>& aEntry) { return aEntry.expired(); });
    }

void Framework::NotifyObservers(const std::function<void(MFrameworkObserver&)>& aFunction)
    {
    // The pass visits the entries there when it starts, with the list unlocked, so that an
    // observer may add or remove observers, and a change on another thread may notify, meanwhile.
    std::vector<std::weak_ptr<MFrameworkObserver>> observers;
        {
        std::lock_guard lock(m_observer_mutex);
        observers = m_observers;
        }
    bool dead = false;
    for (const std::weak_ptr<MFrameworkObserver>& entry: observers)
        {
        if (const std::shared_ptr<MFrameworkObserver> observer = entry.lock())
            aFunction(*observer);
        else
            dead = true;
        }
    if (dead)
        DeleteNullObservers();
    }

void Framework::ViewChanged()
    {
    NotifyObservers([](MFrameworkObserver& aObserver) { aObserver.OnViewChange(); });
    }

void Framework::MapChanged()
    {
    NotifyObservers([](MFrameworkObserver& aObserver) { aObserver.OnMapChange(); });
    }

void Framework::StyleChanged()
    {
    NotifyObservers([](MFrameworkObserver& aObserver) { aObserver.OnStyleChange(); });
    }

void Framework::LayerChanged()
    {
    NotifyObservers([](MFrameworkObserver& aObserver) { aObserver.OnLayerChange(); });
    }

void Framework::NoticeChanged()
    {
    NotifyObservers([](MFrameworkObserver& aObserver) { aObserver.OnNoticeChange(); });
    }

void Framework::FrameworkDestroyed()
    {
    NotifyObservers([](MFrameworkObserver& aObserver) { aObserver.OnFrameworkDestroyed(); });
    }

// Navigation.

bool Framework::Navigating() const
    {
    std::lock_guard navigatorLock(m_navigator_mutex);
    const CNavigator* navigator = CurrentNavigator();
    return navigator && navigator->Route() && m_navigator_param.navigationEnabled;
    }

void Framework::EndNavigation()
    {
    std::lock_guard navigatorLock(m_navigator_mutex);
    ClearTurns();
    m_navigator_param.navigationEnabled = false;
    if (m_navigator)
        m_navigator->SetParam(m_navigator_param);
    m_navigation_state = HalvorineCore::NavigationState::KNoRoute;
    }

} // namespace HalvorineCore
