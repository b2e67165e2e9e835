package com.halvorine;

/** The road nearest to a point. */
public class NearestRoadInfo
    {
    public FeatureInfo featureInfo;
    public String name;
    public String ref;
    public double nearestPointX;
    public double nearestPointY;
    public double distance;
    public double headingInDegrees;
    public double headingVectorX;
    public double headingVectorY;
    public int sideOfRoad;
    }
