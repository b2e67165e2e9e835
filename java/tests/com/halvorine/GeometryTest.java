package com.halvorine;

import static org.junit.Assert.assertArrayEquals;
import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertFalse;
import static org.junit.Assert.assertNotNull;
import static org.junit.Assert.assertNull;
import static org.junit.Assert.assertTrue;

import org.junit.Test;

public class GeometryTest
    {
    private static Geometry contour(double... xy)
        {
        Geometry geometry = new Geometry(false);
        for (int i = 0; i + 1 < xy.length; i += 2)
            geometry.appendPoint(xy[i], xy[i + 1]);
        return geometry;
        }

    private static String points(Geometry geometry)
        {
        StringBuilder text = new StringBuilder();
        for (int c = 0; c < geometry.contourCount(); c++)
            {
            text.append(c > 0 ? " | " : "");
            for (int i = 0; i < geometry.pointCount(c); i++)
                {
                PathPoint p = geometry.point(c, i);
                text.append(i > 0 ? " " : "").append(p.x).append(',').append(p.y).append(p.type != 0 ? "t" + p.type : "");
                }
            }
        return text.toString();
        }

    @Test
    public void aNewGeometryIsOneEmptyContourThatPointsAndContoursGrow()
        {
        try (Geometry geometry = new Geometry(false))
            {
            assertEquals(Geometry.DEGREES, geometry.coordType());
            assertTrue(geometry.isEmpty());
            assertEquals(1, geometry.contourCount());
            assertFalse(geometry.isClosed());
            // An empty last contour is not followed by another.
            geometry.beginContour();
            assertEquals(1, geometry.contourCount());

            geometry.appendPoint(1, 2);
            geometry.appendPoint(3, 4, Geometry.CUBIC_CONTROL);
            // A type the engine does not know is on the curve.
            geometry.appendPoint(5, 6, 7);
            assertFalse(geometry.isEmpty());
            geometry.beginContour();
            geometry.appendPoint(7, 8, Geometry.QUADRATIC_CONTROL);
            assertEquals("1.0,2.0 3.0,4.0t2 5.0,6.0 | 7.0,8.0t1", points(geometry));
            geometry.setClosed(true);
            assertTrue(geometry.isClosed());

            // Indexes out of range read nothing.
            assertEquals(0, geometry.pointCount(2));
            assertEquals(0, geometry.pointCount(-1));
            assertNull(geometry.point(0, 3));
            assertNull(geometry.point(2, 0));
            assertFalse(geometry.contourIsOuter(9));
            }
        try (Geometry map = new Geometry(true))
            {
            assertEquals(Geometry.MAP, map.coordType());
            }
        }

    @Test
    public void aRectangleIsItsClosedCorners()
        {
        Rect rect = new Rect();
        rect.minX = 10;
        rect.minY = 20;
        rect.maxX = 30;
        rect.maxY = 40;
        try (Geometry geometry = new Geometry(true, rect))
            {
            assertEquals(Geometry.MAP, geometry.coordType());
            assertTrue(geometry.isClosed());
            assertEquals("10.0,20.0 10.0,40.0 30.0,40.0 30.0,20.0", points(geometry));
            }
        }

    @Test
    public void aContourCopiedByIndexKeepsTypeAndFlagAndAMissingOneGivesAnEmptyMapGeometry()
        {
        try (Geometry three = contour(0, 0, 1, 1))
            {
            three.beginContour();
            three.appendPoint(2, 2);
            three.beginContour();
            three.appendPoint(3, 3);
            three.setClosed(true);
            try (Geometry second = new Geometry(three, 1); Geometry missing = new Geometry(three, 5);
                 Geometry negative = new Geometry(three, -1); Geometry ofNull = new Geometry(null, 0))
                {
                assertEquals("2.0,2.0", points(second));
                assertEquals(Geometry.DEGREES, second.coordType());
                assertTrue(second.isClosed());
                for (Geometry empty : new Geometry[] { missing, negative, ofNull })
                    {
                    assertTrue(empty.isEmpty());
                    assertEquals(1, empty.contourCount());
                    assertEquals(Geometry.MAP, empty.coordType());
                    assertFalse(empty.isClosed());
                    }
                }
            }
        }

    @Test
    public void contourIsOuterWhenAnticlockwiseWithYUp()
        {
        Object[][] cases = {
            { new double[] { 0, 0, 1, 0, 1, 1, 0, 1 }, true },
            { new double[] { 0, 1, 1, 1, 1, 0, 0, 0 }, false },
            { new double[] { 0, 0, 1, 0 }, false },
            // Far from the origin, where the sum of products would lose the small area.
            { new double[] { 1e8, 1e8, 1e8 + 1, 1e8, 1e8 + 1, 1e8 + 1 }, true },
            { new double[] { 5, 5, 5, 5, 5, 5 }, false },
        };
        for (Object[] c : cases)
            try (Geometry geometry = contour((double[]) c[0]))
                {
                assertEquals(points(geometry), c[1], geometry.contourIsOuter(0));
                }
        }

    @Test
    public void reverseTurnsTheContourOrderAndEachContour()
        {
        try (Geometry geometry = contour(1, 1, 2, 2))
            {
            geometry.beginContour();
            geometry.appendPoint(3, 3);
            geometry.appendPoint(4, 4, Geometry.QUADRATIC_CONTROL);
            geometry.appendPoint(5, 5);
            geometry.reverse();
            assertEquals("5.0,5.0 4.0,4.0t1 3.0,3.0 | 2.0,2.0 1.0,1.0", points(geometry));
            }
        }

    @Test
    public void greatCirclesReplaceLinesOnlyInDegrees() throws Exception
        {
        try (Geometry geometry = contour(0, 50, 10, 50))
            {
            assertEquals(0, geometry.convertLinesToGreatCircles(100000));
            int n = geometry.pointCount(0);
            assertTrue("points: " + n, n > 2);
            // Every new point lies on the geodesic between the ends: its distances to them add up to the whole.
            double whole = GeographicLib.inverse(0, 50, 10, 50)[1];
            PathPoint middle = geometry.point(0, n / 2);
            double parts = GeographicLib.inverse(0, 50, middle.x, middle.y)[1] + GeographicLib.inverse(middle.x, middle.y, 10, 50)[1];
            assertEquals(whole, parts, 0.01);
            // The arc bulges towards the pole.
            assertTrue("" + middle.y, middle.y > 50.1);
            }
        try (Geometry map = new Geometry(true))
            {
            map.appendPoint(0, 0);
            map.appendPoint(1000, 0);
            assertEquals(7, map.convertLinesToGreatCircles(10));
            assertEquals(2, map.pointCount(0));
            }
        }

    @Test
    public void closingTwiceAndNullObjectsDoNoHarm()
        {
        Geometry geometry = contour(0, 0, 1, 0, 1, 1);
        geometry.setClosed(true);
        assertEquals(0, geometry.intersectionType(null));
        assertArrayEquals(new double[6], geometry.intersectionInfo(null), 0);
        assertNull(geometry.clip(Geometry.INTERSECTION, (MapObject) null));
        assertNull(Geometry.envelope(null, 10));
        assertArrayEquals(new int[0], geometry.intersectionTypes(null));
        assertArrayEquals(new int[] { 0, 0 }, geometry.intersectionTypes(new MapObject[2]));
        assertArrayEquals(new double[12], geometry.intersectionInfos(new MapObject[2]), 0);
        Geometry[] clipped = geometry.clip(Geometry.UNION, new MapObject[2]);
        assertEquals(2, clipped.length);
        geometry.close();
        geometry.close();
        // A closed geometry reads as empty.
        assertTrue(geometry.isEmpty());
        assertEquals(0, geometry.contourCount());
        assertNotNull(points(geometry));
        }
    }
