package com.halvorine;

/** Told, on the engine's finder thread, what an asynchronous search found. */
public interface FindHandler
    {
    /** The objects found, which the receiver owns; null when nothing was found. */
    void handler(MapObject[] objects);
    }
