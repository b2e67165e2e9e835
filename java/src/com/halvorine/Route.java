package com.halvorine;

/** A route held natively. */
public class Route
    {
    long routeRef;

    /** Made by the engine with the address of the route it hands over. */
    Route(long routeRef)
        {
        this.routeRef = routeRef;
        }
    }
