// How a data set tells its owner of the changes it commits, without knowing what the owner is.
#pragma once

namespace HalvorineCore {

/** What a committed change did, as the framework is told of it. */
class MapChange
    {
    public:
    /** A database was added or removed, or had data read into it: routing data may differ. */
    bool databasesChanged = false;
    /** The combined extent differs from what it was before the change. */
    bool extentChanged = false;
    };

/** The owner of a data set: told of each change the data set commits. */
class MMapChangeObserver
    {
    public:
    /**
    Called on the thread that made the change, with the data set's mutex held: the lock order is
    the data set's mutex, then whatever the observer takes.
    */
    virtual void HandleMapChange(const MapChange& aChange) = 0;

    protected:
    // Observers are owned elsewhere, never deleted through this interface.
    ~MMapChangeObserver() = default;
    };

} // namespace HalvorineCore
