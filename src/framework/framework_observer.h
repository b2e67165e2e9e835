// What a framework tells those who watch it.
#pragma once

#include "navigation/navigator.h"

namespace HalvorineCore {

/**
Watches a framework: besides the navigator's reports, which the framework passes on, it hears of
changes of the view, the map data, the style, the layers and the notices, and of the framework's
end. Every operation does nothing unless overridden. A framework holds its observers as weak
pointers and calls them on the thread of the change, in the order they were added.
*/
class MFrameworkObserver: public MNavigatorObserver
    {
    public:
    virtual void OnViewChange() { }
    /** The map data or the engine's configuration changed. */
    virtual void OnMapChange() { }
    /** The compiled style or what it is compiled from changed. */
    virtual void OnStyleChange() { }
    /** A layer or 3-D buildings were switched on or off. */
    virtual void OnLayerChange() { }
    /** A notice was set, removed, enabled or disabled. */
    virtual void OnNoticeChange() { }
    /** Called first when the framework is destroyed. */
    virtual void OnFrameworkDestroyed() { }
    };

} // namespace HalvorineCore
