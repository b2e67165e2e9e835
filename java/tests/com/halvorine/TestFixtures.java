package com.halvorine;

import java.io.File;
import java.io.IOException;
import java.nio.file.Files;

/**
What the tests need and this part of the binding cannot make from Java: a map file of
OpenStreetMap's roads of Gothenburg, routes and matrices calculated over it, map objects taken
from maps, and the C++ values to compare with. Natives in a library of their own
(java/tests/fixtures).
*/
final class TestFixtures
    {
    static
        {
        NativeLibrary.load();
        System.load(System.getProperty("halvorine.fixtures"));
        }

    /** Places in Gothenburg (longitude, latitude) near roads that cars may use and joined by them. */
    static final double[] AVENYN = { 11.9745, 57.7010 };
    static final double[] JARNTORGET = { 11.9518, 57.6999 };
    static final double[] GYLLENKROOKSGATAN = { 11.9900, 57.6900 };

    private static String gothenburgMap;

    private TestFixtures()
        {
        }

    /** The map file of Gothenburg's roads, written once per VM. */
    static synchronized String gothenburgMap() throws IOException
        {
        if (gothenburgMap == null)
            {
            File folder = Files.createTempDirectory("halvorine_java").toFile();
            folder.deleteOnExit();
            File file = new File(folder, "gothenburg.hvm");
            file.deleteOnExit();
            writeGothenburgMap(file.getPath());
            gothenburgMap = file.getPath();
            }
        return gothenburgMap;
        }

    /** An engine over the Gothenburg map with the built-in empty style sheet. */
    static Framework gothenburg() throws IOException
        {
        return new Framework(gothenburgMap(), null, null, null, 256, 256);
        }

    static double[] points(double[]... points)
        {
        double[] values = new double[2 * points.length];
        for (int i = 0; i < points.length; i++)
            {
            values[2 * i] = points[i][0];
            values[2 * i + 1] = points[i][1];
            }
        return values;
        }

    static native void writeGothenburgMap(String path);
    static native long createRoute(Framework framework, double[] lonLat, int profileType);
    static native long createRouteWithProfile(Framework framework, double[] lonLat, RouteProfile profile);
    static native double[] routeValues(long routeRef);
    static native double[] segmentValues(long routeRef, int index);
    static native String[] segmentTexts(long routeRef, int index);
    static native int[] segmentPoints(long routeRef, int index);
    static native String profileXml(int type);
    static native String routeProfileXml(long routeRef);
    static native MapObject mapObject(Framework framework, int mapHandle, long id);
    static native MapObject[] findInLayer(Framework framework, String layer, double minX, double minY, double maxX, double maxY);
    static native long insertObject(Framework framework, String layer, double[] lonLat, boolean closed, String attributes);
    static native TimeAndDistanceMatrix matrix(Framework framework, double[] from, double[] to);
    static native int[] matrixValues(Framework framework, double[] from, double[] to);

    // For MapsAndViewTest.
    /** The tile sets as the engine holds them, one line each: format, min x, min y, max x, max y, tile zoom, display zooms. */
    static native String tileSets(TileParam param);
    /** The pictures of the world map after the moves the native describes, drawn through C++; null when it cannot be opened. */
    static native int[] worldMovedInCpp(String map, String style, int width, int height);
    /** A map file of one point in one layer, in Web Mercator, whose extent in degrees is -1.5, 50.25, 2.75, 52.5. */
    static native void writeNamedMap(String path, String dataSetName, String layer);

    // For the tests of the map-object, object-editor and track natives.
    static native double[] editPointsInDegrees(Framework framework, double[] displayXY);
    static native double[] areaAndLength(Framework framework, double[] lonLat, boolean closed);
    static native double[] range(Framework framework, double longitude, double latitude, double limit, boolean limitIsTime, RouteProfile profile);
    static native double[] trackValues(Framework framework);

    // Finding, geocoding and heights.
    /**
    Adds to the engine's maps a terrain raster of one row of heights in metres: sample i at map
    point (x + i * cell, y), the raster cell map units high; the code.
    */
    static native int addHeightRow(Framework framework, double x, double y, double cell, int[] heights);
    /** The ids of the objects that the engine's C++ search finds for the text, matched exactly, in the layers. */
    static native long[] findIds(Framework framework, String text, String layers);
    /** The C++ facade's full address of the point: the ten fields in Address's order, then the one-line summary. */
    static native String[] address(Framework framework, double x, double y, int coordType);
    /** The C++ facade's height profile of the route: longitude, latitude, height, time and distance per sample. */
    static native double[] heightProfile(Framework framework, long routeRef, double spacing);
    }
