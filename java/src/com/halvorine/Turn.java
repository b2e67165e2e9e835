package com.halvorine;

/** A turn of a route. */
public class Turn
    {
    public int turnType;
    public boolean isContinue;
    public int roundaboutState;
    public double turnAngle;
    public int exitNumber;
    public double distance;
    public double time;
    public String fromName;
    public String fromRef;
    public FeatureInfo fromRouteInfo;
    public String toName;
    public String toRef;
    public FeatureInfo toRouteInfo;
    public String destination;
    public String instructions;
    public int index;
    }
