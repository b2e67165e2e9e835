package com.halvorine;

/** Told, on the engine's finder thread, what an asynchronous search found, grouped by name. */
public interface FindGroupHandler
    {
    /** The groups found, whose objects the receiver owns; null when nothing was found. */
    void handler(MapObjectGroup[] groups);
    }
