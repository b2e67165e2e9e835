package com.halvorine;

/** Map objects found under one name. */
public class MapObjectGroup
    {
    public String name;
    public MapObject[] mapObjectArray;
    }
