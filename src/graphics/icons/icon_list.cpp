/*
 * Holds run-time icons in one vector behind a mutex. Load wraps the icon in a shared pointer
 * before taking the lock. Under the lock it drops any icon with the same id and then appends, so
 * ids stay unique and the newest icon is last. Find and Count take the same lock, while
 * UnloadHelper relies on its caller already holding it.
 */
#include "graphics/icons/icon_list.h"

#include <algorithm>

#include "graphics/icons/icon.h"

namespace HalvorineCore {

void CThreadSafeIconList::Load(std::unique_ptr<CIcon> aIcon)
    {
    if (!aIcon)
        return;
    std::shared_ptr<CIcon> icon(std::move(aIcon));
    std::lock_guard lock(m_mutex);
    UnloadHelper(icon->Id());
    m_icons.push_back(std::move(icon));
    }

std::shared_ptr<CIcon> CThreadSafeIconList::Find(const MString& aId) const
    {
    std::lock_guard lock(m_mutex);
    const auto found = std::find_if(m_icons.begin(), m_icons.end(), [&aId](const std::shared_ptr<CIcon>& aIcon) { return aIcon->Id() == aId; });
    return found == m_icons.end() ? nullptr : *found;
    }

void CThreadSafeIconList::UnloadHelper(const MString& aId)
    {
    const auto found = std::find_if(m_icons.begin(), m_icons.end(), [&aId](const std::shared_ptr<CIcon>& aIcon) { return aIcon->Id() == aId; });
    if (found != m_icons.end())
        m_icons.erase(found);
    }

size_t CThreadSafeIconList::Count() const
    {
    std::lock_guard lock(m_mutex);
    return m_icons.size();
    }

} // namespace HalvorineCore
