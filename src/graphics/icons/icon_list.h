// The icons that an application loads into map views at run time, which style sheets and map
// objects name by id.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "core/string.h"

namespace HalvorineCore {

class CIcon;

/**
Run-time icons in loading order, at most one per id (ids compare exactly, unit for unit). Views
on several threads share one list, so every access holds the list's mutex; icons are handed out
by shared pointer and stay valid after another thread unloads them.
*/
class CThreadSafeIconList
    {
    public:
    CThreadSafeIconList() = default;
    CThreadSafeIconList(const CThreadSafeIconList&) = delete;
    CThreadSafeIconList& operator=(const CThreadSafeIconList&) = delete;

    /** A null icon is ignored; otherwise it replaces the icon of its id, if any, and goes last. */
    void Load(std::unique_ptr<CIcon> aIcon);
    /** The icon with the id, or null. */
    std::shared_ptr<CIcon> Find(const MString& aId) const;
    /** Erases the icon with the id, keeping the order of the others. The caller holds Mutex(). */
    void UnloadHelper(const MString& aId);
    std::mutex& Mutex() const { return m_mutex; }
    /** The number of icons. */
    size_t Count() const;

    private:
    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<CIcon>> m_icons;
    };

} // namespace HalvorineCore
