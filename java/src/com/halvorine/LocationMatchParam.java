package com.halvorine;

/** How positions are matched to roads; a value of 0 stands for the engine's default. */
public class LocationMatchParam
    {
    public double locationAccuracyInMeters;
    public double headingAccuracyInDegrees;
    public double maxRoadDistanceInMeters;
    }
