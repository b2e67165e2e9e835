package com.halvorine;

/** A point of a path: type 0 on the curve, 1 a quadratic control point, 2 a cubic control point. */
public class PathPoint
    {
    public double x;
    public double y;
    public int type;
    }
