package com.halvorine;

/** How a route is planned. */
public class RouteProfile
    {
    }
