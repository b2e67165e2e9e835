package com.halvorine;

/** A postal address. */
public class Address
    {
    static
        {
        NativeLibrary.load();
        initGlobals();
        }

    public String building;
    public String feature;
    public String street;
    public String subLocality;
    public String locality;
    public String island;
    public String subAdminArea;
    public String adminArea;
    public String country;
    public String postCode;

    private static native void initGlobals();
    }
