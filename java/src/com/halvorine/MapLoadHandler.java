package com.halvorine;

/** Told, on the engine's loader thread, how an asynchronous map load ended. */
public interface MapLoadHandler
    {
    /** The result code (0 when the map was loaded), the map's file name and its key. */
    void handler(int result, String fileName, String key);
    }
