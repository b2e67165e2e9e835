package com.halvorine;

import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertNull;
import static org.junit.Assert.assertTrue;

import org.junit.Test;

/** Util's attribute and geodesic helpers, the geodesy compared with GeographicLib's own programs; Error and FeatureType. */
public class UtilTest
    {
    @Test
    public void setAttributeEditsTheLabelAndThePairs()
        {
        String[][] cases = {
            // text, key, value, result
            { "Main St", "ref", "A1", "Main St\0ref=A1" },
            { "Main St\0ref=A1\0lanes=2", "ref", "B2", "Main St\0ref=B2\0lanes=2" },
            { "Main St\0ref=A1\0lanes=2", "ref", "", "Main St\0lanes=2" },
            { "Main St\0ref=A1", "", "High St", "High St\0ref=A1" },
            { null, null, null, "" },
            { null, "k", "v", "\0k=v" },
        };
        for (String[] c : cases)
            assertEquals(String.join("|", java.util.Arrays.asList(c)), c[3], Util.setAttribute(c[0], c[1], c[2]));
        }

    @Test
    public void distancesAndAzimuthsEqualGeodSolve() throws Exception
        {
        double[][] pairs = { { 11.9745, 57.7010, 11.9518, 57.6999 }, { -0.1278, 51.5074, 2.3522, 48.8566 }, { 0, 0, 179.5, 0.5 },
                             { 151.2093, -33.8688, -118.2437, 34.0522 } };
        for (double[] p : pairs)
            {
            double[] expected = GeographicLib.inverse(p[0], p[1], p[2], p[3]);
            assertEquals(expected[1], Util.greatCircleDistanceInMeters(p[0], p[1], p[2], p[3]), expected[1] * 1e-9 + 1e-6);
            assertEquals(expected[0], Util.azimuthInDegrees(p[0], p[1], p[2], p[3]), 1e-7);

            PathPoint reached = new PathPoint();
            reached.type = 5;
            Util.pointAtAzimuth(reached, p[0], p[1], expected[0], expected[1]);
            double[] direct = GeographicLib.direct(p[0], p[1], expected[0], expected[1]);
            assertEquals(direct[0], reached.x, 1e-8);
            assertEquals(direct[1], reached.y, 1e-8);
            assertEquals(0, reached.type);
            }
        // No result object: nothing to write, and nothing breaks.
        Util.pointAtAzimuth(null, 0, 0, 0, 1000);
        }

    @Test
    public void lengthAndAreaEqualGeographicLib() throws Exception
        {
        double[] x = { 0, 0, 0 };
        double[] y = { 0, 1, 2 };
        double oneDegree = GeographicLib.inverse(0, 0, 0, 1)[1];
        assertEquals(GeographicLib.length(x, y), Util.length(x, y), 1e-6);
        assertEquals(2 * oneDegree, Util.length(x, y), 30);
        assertEquals(0, Util.length(new double[] { 1 }, new double[] { 2 }), 0);
        assertEquals(0, Util.length(null, y), 0);
        // Of arrays of different lengths the shorter counts.
        assertEquals(oneDegree, Util.length(x, new double[] { 0, 1 }), 1e-6);

        // The outline of Gothenburg's Slottsskogen park, roughly, and a triangle across a hemisphere.
        double[][][] polygons = {
            { { 11.9408, 11.9466, 11.9531, 11.9563, 11.9521, 11.9432 }, { 57.6829, 57.6868, 57.6866, 57.6822, 57.6780, 57.6787 } },
            { { -60, 60, 0 }, { -10, -10, 70 } },
        };
        for (double[][] p : polygons)
            {
            double expected = GeographicLib.area(p[0], p[1]);
            assertEquals(expected, Math.abs(Util.sphericalPolygonArea(p[0], p[1])), expected * 1e-9);
            }
        assertEquals(0, Util.sphericalPolygonArea(polygons[0][0], null), 0);
        }

    @Test
    public void distanceFromPointToALineOrAPolygon()
        {
        double[] x = { 0, 10, 10, 0 };
        double[] y = { 0, 0, 10, 10 };
        PathPoint nearest = new PathPoint();
        assertEquals(5, Util.distanceFromPoint(x, y, false, 5, 5, nearest), 1e-12);
        assertEquals(0, nearest.type);
        // As a polygon the point lies inside it.
        assertEquals(0, Util.distanceFromPoint(x, y, true, 5, 5, null), 0);
        assertEquals(2, Util.distanceFromPoint(x, y, true, -2, 4, nearest), 1e-12);
        assertEquals(0, nearest.x, 1e-12);
        assertEquals(4, nearest.y, 1e-12);
        assertEquals(0, Util.distanceFromPoint(null, y, true, -2, 4, nearest), 0);
        }

    @Test
    public void britishGridReferences() throws Exception
        {
        // Caister water tower, Norfolk (the Ordnance Survey's worked example): PROJ's cs2cs puts it at
        // 651539 E, 313138 N on the grid.
        assertEquals("TG 51 13", Util.UKGridReferenceFromDegrees(1.717922, 52.657570, 2));
        Point centre = Util.pointInDegreesFromUKGridReference("tg5113");
        double[] back = GeographicLib.inverse(centre.x, centre.y, 1.717922, 52.657570);
        assertEquals(0, back[1], 1000);
        // Outside the grid there is no reference; an invalid one has no point.
        assertNull(Util.UKGridReferenceFromDegrees(-40, 10, 3));
        Point none = Util.pointInDegreesFromUKGridReference(null);
        assertEquals(0, none.x, 0);
        assertEquals(0, none.y, 0);
        }

    @Test
    public void resultMessagesAndFeatureTypeNames()
        {
        assertEquals("invalid function parameter", Error.string(Error.INVALID_PARAMETER));
        assertEquals("general error", Error.string(Error.GENERAL));
        assertEquals("unknown error code 4294967295", Error.string(-1));
        assertEquals(FeatureType.NONE, FeatureType.type("no such feature type"));
        assertEquals(FeatureType.NONE, FeatureType.type(null));
        String[][] names = { { "0", "motorway" }, { "5", "primary road link" }, { "31", "unknown route" } };
        for (String[] n : names)
            {
            assertEquals(n[1], FeatureType.name(Integer.parseInt(n[0])));
            assertEquals(n[1], Integer.parseInt(n[0]), FeatureType.type(n[1]));
            }
        // Every type of the name table comes back from its name.
        int named = 0;
        for (int type = 0; type < 0x7FFF; type++)
            {
            String name = FeatureType.name(type);
            if (!Character.isDigit(name.charAt(0)) && (name.contains(" ") || name.length() > 3))
                {
                assertEquals(name, type, FeatureType.type(name));
                named++;
                }
            }
        assertTrue("named: " + named, named > 250);
        // Only the low 16 bits count.
        assertEquals(FeatureType.name(3), FeatureType.name(0x10003));
        }
    }
