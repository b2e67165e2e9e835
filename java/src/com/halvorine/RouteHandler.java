package com.halvorine;

/** Told, on the engine's router thread, how an asynchronous route request ended. */
public interface RouteHandler
    {
    /** The result code (0 when a route was made) and the route, null when none was made; the handler owns the route. */
    void handler(int result, Route route);
    }
