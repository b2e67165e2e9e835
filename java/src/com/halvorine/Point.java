package com.halvorine;

/** A point of doubles. */
public class Point
    {
    public double x;
    public double y;
    }
