package com.halvorine;

/**
How a route is planned: the traveller, its speeds and bonuses in km/h per road type (0-31 the
route types of feature-info words, 32-63 custom types), restriction overrides, turn times in
seconds and gradient settings. Held in Java; the engine reads and writes these fields.
*/
public class RouteProfile
    {
    static
        {
        NativeLibrary.load();
        initGlobals();
        }

    /** Built-in profiles. */
    public static final int CAR = 0;
    public static final int WALK = 1;
    public static final int CYCLE = 2;
    public static final int HIKE = 3;
    public static final int SKI = 4;

    /** Bits of vehicleType: one-way restrictions obeyed, then the vehicle classes. */
    public static final int OBEYS_ONE_WAY = 0x04000000;
    public static final int PEDESTRIAN = 0x08000000;
    public static final int BICYCLE = 0x10000000;
    public static final int MOTOR_VEHICLE = 0x20000000;
    public static final int EMERGENCY_VEHICLE = 0x40000000;
    public static final int OTHER_VEHICLE = 0x80000000;

    public String name;
    /** The vehicle's flags (OBEYS_ONE_WAY ... OTHER_VEHICLE). */
    public int vehicleType;
    public double weight;
    public double axleLoad;
    public double doubleAxleLoad;
    public double tripleAxleLoad;
    public double height;
    public double width;
    public double length;
    public boolean hazMat;
    public int turnTime;
    public int uTurnTime;
    public int crossTrafficTurnTime;
    public int trafficLightTime;
    public boolean shortest;
    public boolean shortestByTime;
    public double tollPenalty;
    public long gradientFlags;
    public final double[] speed = new double[64];
    public final double[] bonus = new double[64];
    public final int[] restrictionOverride = new int[64];
    public final double[] gradientSpeed = new double[8];
    public final double[] gradientBonus = new double[8];

    /** The car profile. */
    public RouteProfile()
        {
        this(CAR);
        }

    /** A built-in profile (CAR ... SKI); other values give the car. */
    public RouteProfile(int type)
        {
        construct(type);
        }

    /** The profile a route was made with. */
    public RouteProfile(Route route)
        {
        constructFromRoute(route.routeRef);
        }

    /** Reads route-profile XML from a file; on failure the fields stay as they were. A result code. */
    public native int readFromXmlFile(String fileName);
    /** Reads route-profile XML from a text; on failure the fields stay as they were. A result code. */
    public native int readFromXmlString(String xml);
    /** Writes the profile as route-profile XML into a file. A result code. */
    public native int writeAsXmlFile(String fileName);
    /** The profile as route-profile XML. */
    public native String writeAsXmlString();

    private static native void initGlobals();
    private native void construct(int type);
    private native void constructFromRoute(long routeRef);
    }
