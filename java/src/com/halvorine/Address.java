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

    /**
    The address on one line, the parts separated by ", ": the building or else the feature, the
    street, the locality or else the sub-locality, with full the admin area and the country, and
    the post code.
    */
    public native String toString(boolean full);

    private static native void initGlobals();
    }
