// The notices drawn over a map: the copyright line, legends, the scale bar and turn instructions.
#pragma once

#include <mutex>

namespace HalvorineCore {

class CNotice;

/**
The notices of a view, shared by pointer between the views that show them (copies of a view for
other threads among them). Every operation holds the manager's mutex; the drawing of notice
bitmaps too. The notices themselves and their drawing come with the notice drawing; the views
only create and share the manager.
*/
class CNoticeManager
    {
    public:
    CNoticeManager() = default;
    CNoticeManager(const CNoticeManager&) = delete;
    CNoticeManager& operator=(const CNoticeManager&) = delete;

    private:
    std::mutex m_mutex;
    };

} // namespace HalvorineCore
