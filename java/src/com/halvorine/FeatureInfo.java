package com.halvorine;

/** A map object's packed feature-info word. */
public class FeatureInfo
    {
    public int value;
    }
