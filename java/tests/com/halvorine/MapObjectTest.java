package com.halvorine;

import static org.junit.Assert.assertArrayEquals;
import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertFalse;
import static org.junit.Assert.assertNotEquals;
import static org.junit.Assert.assertNotNull;
import static org.junit.Assert.assertTrue;

import org.junit.Test;

/**
Map objects handed to Java: a road of OpenStreetMap's Gothenburg and a polygon of the in-memory
map, read and measured from Java, the measures compared with GeographicLib's; geometries against
map objects.
*/
public class MapObjectTest extends GothenburgTests
    {
    private static final int MEMORY_MAP = 0x10001;
    /** Slottsskogen, a park in Gothenburg, roughly. */
    private static final double[] PARK = { 11.9408, 57.6829, 11.9466, 57.6868, 11.9531, 57.6866, 11.9563, 57.6822, 11.9521, 57.6780,
                                           11.9432, 57.6787 };

    /** The longest named road near the Avenyn point, found in the map; the others are let go. */
    private static MapObject namedRoad()
        {
        MapObject[] roads = TestFixtures.findInLayer(gothenburg, "road/*", 11.970, 57.699, 11.979, 57.703);
        assertNotNull(roads);
        MapObject best = null;
        for (MapObject road : roads)
            {
            if (road.type() == MapObject.LINE && !road.label().isEmpty() && (best == null || road.pointCount(0) > best.pointCount(0)))
                {
                if (best != null)
                    best.close();
                best = road;
                }
            else
                road.close();
            }
        assertNotNull("no named road", best);
        return best;
        }

    private static MapObject park(String attributes)
        {
        long id = TestFixtures.insertObject(gothenburg, "test/park", PARK, true, attributes);
        assertTrue("insertion: " + id, id >= 0);
        MapObject object = TestFixtures.mapObject(gothenburg, MEMORY_MAP, id);
        assertNotNull(object);
        assertEquals(id, object.id());
        return object;
        }

    /** The coordinates of one contour of a geometry: x values, then y values. */
    private static double[][] coordinates(Geometry geometry, int contour)
        {
        int n = geometry.pointCount(contour);
        double[][] xy = new double[2][n];
        for (int i = 0; i < n; i++)
            {
            xy[0][i] = geometry.point(contour, i).x;
            xy[1][i] = geometry.point(contour, i).y;
            }
        return xy;
        }

    @Test
    public void aRoadReadFromJava() throws Exception
        {
        try (MapObject road = namedRoad(); Geometry inDegrees = new Geometry(false))
            {
            assertTrue(road.layerName(), road.layerName().startsWith("road/") || road.layerName().startsWith("path/"));
            assertFalse(road.isClosed());
            assertNotEquals(0, road.featureInfo().value & 3);
            String[] pairs = road.stringAttributesArray();
            assertEquals(0, pairs.length % 2);
            for (int i = 0; i < pairs.length; i += 2)
                assertEquals(pairs[i + 1], road.stringAttribute(pairs[i]));
            assertEquals("", road.stringAttribute("no such key"));
            // The empty key names the label.
            assertEquals(road.label(), road.stringAttribute(null));

            // Its points and bounds in map coordinates.
            Rect bounds = new Rect();
            assertEquals(0, road.bounds(bounds));
            assertEquals(1, road.contourCount());
            int n = road.pointCount(0);
            assertTrue(n >= 2);
            double minX = Double.MAX_VALUE;
            double maxY = -Double.MAX_VALUE;
            for (int i = 0; i < n; i++)
                {
                PathPoint p = road.point(0, i);
                minX = Math.min(minX, p.x);
                maxY = Math.max(maxY, p.y);
                }
            assertEquals(minX, bounds.minX, 0);
            assertEquals(maxY, bounds.maxY, 0);
            assertEquals(0, road.pointCount(1));
            assertEquals(null, road.point(0, n));
            assertEquals(null, road.point(-1, 0));

            // Its length, as GeodSolve measures the same points in degrees.
            assertEquals(0, road.geometryInDegrees(inDegrees));
            assertEquals(Geometry.DEGREES, inDegrees.coordType());
            assertEquals(n, inDegrees.pointCount(0));
            double[][] xy = coordinates(inDegrees, 0);
            double length = GeographicLib.length(xy[0], xy[1]);
            assertEquals(length, road.lengthOrPerimeter(), length * 1e-9);
            assertEquals(length, Util.length(xy[0], xy[1]), length * 1e-9);
            }
        }

    @Test
    public void aPolygonReadFromJava() throws Exception
        {
        try (MapObject park = park("Slottsskogen\0ref=A1\0lanes=2"); Geometry inDegrees = new Geometry(true))
            {
            assertEquals(MapObject.POLYGON, park.type());
            assertTrue(park.isClosed());
            assertEquals("test/park", park.layerName());
            assertEquals("Slottsskogen", park.label());
            assertArrayEquals(new String[] { "ref", "A1", "lanes", "2" }, park.stringAttributesArray());
            assertEquals("2", park.stringAttribute("lanes"));

            assertEquals(0, park.geometryInDegrees(inDegrees));
            assertTrue(inDegrees.isClosed());
            double[][] xy = coordinates(inDegrees, 0);
            assertEquals(PARK[0], xy[0][0], 1e-6);
            double area = GeographicLib.area(xy[0], xy[1]);
            assertEquals(area, park.area(), area * 1e-9);
            assertTrue(area > 500000);

            PathPoint centre = new PathPoint();
            Rect bounds = new Rect();
            assertEquals(0, park.centerInDegrees(centre));
            assertEquals(0, park.boundsInDegrees(bounds));
            assertTrue(bounds.minX < centre.x && centre.x < bounds.maxX && bounds.minY < centre.y && centre.y < bounds.maxY);
            assertEquals(11.9408, bounds.minX, 1e-6);
            assertEquals(57.6868, bounds.maxY, 1e-6);
            assertEquals(0, park.center(centre));
            assertEquals(0, park.bounds(bounds));
            assertTrue(bounds.minX < centre.x && centre.x < bounds.maxX);

            // Null result objects are refused and nothing is written.
            assertEquals(15, park.center(null));
            assertEquals(15, park.centerInDegrees(null));
            assertEquals(15, park.bounds(null));
            assertEquals(15, park.boundsInDegrees(null));
            assertEquals(15, park.geometryInDegrees(null));
            assertEquals(15, park.getAddress(null));
            assertEquals(15, park.getAddressFast(null));
            }
        try (MapObject bare = park(""))
            {
            assertEquals(0, bare.stringAttributesArray().length);
            assertEquals("", bare.label());
            }
        }

    @Test
    public void matchFindsTextInTheNamedAttributes()
        {
        try (MapObject park = park("Slottsskogen\0ref=A1\0note=skog"))
            {
            MapObject.Match match = new MapObject.Match();
            park.match(match, "skog", 0x10 | 0x01, null, false);
            assertTrue(match.found);
            park.match(match, "a1", 0x10 | 0x10000, "ref", false);
            assertTrue(match.found);
            assertEquals("ref", match.key);
            assertEquals("A1", match.value);
            assertEquals(0, match.start);
            assertEquals(2, match.end);
            park.match(match, "a1", 0, "ref", false);
            assertFalse(match.found);
            park.match(match, "A1", 0, "note", false);
            assertFalse(match.found);
            }
        }

    @Test
    public void addressesThroughTheObjectsFramework()
        {
        try (MapObject road = namedRoad())
            {
            Address address = new Address();
            int code = road.getAddress(address);
            assertTrue("code " + code, code == 0 || code == 6);
            int fast = road.getAddressFast(address);
            assertTrue("code " + fast, fast == 0 || fast == 6);
            assertNotNull(address.street);
            assertNotNull(road.geoCodeSummary());
            }
        }

    @Test
    public void geometriesAgainstMapObjects() throws Exception
        {
        Rect around = new Rect();
        around.minX = 11.93;
        around.minY = 57.67;
        around.maxX = 11.97;
        around.maxY = 57.70;
        Rect west = new Rect();
        west.minX = 11.90;
        west.minY = 57.67;
        west.maxX = 11.92;
        west.maxY = 57.70;
        Rect half = new Rect();
        half.minX = 11.93;
        half.minY = 57.67;
        half.maxX = 11.95;
        half.maxY = 57.70;
        try (MapObject park = park("Slottsskogen"); MapObject road = namedRoad(); Geometry box = new Geometry(false, around);
             Geometry apart = new Geometry(false, west); Geometry cut = new Geometry(false, half))
            {
            assertEquals(Geometry.CONTAINS, box.intersectionType(park));
            assertEquals(Geometry.SEPARATE, apart.intersectionType(park));
            assertEquals(Geometry.INTERSECTING, cut.intersectionType(park));

            // Apart: the distance between the nearest points, which GeodSolve confirms.
            double[] info = apart.intersectionInfo(park);
            assertEquals(Geometry.SEPARATE, (int) info[0]);
            assertEquals(11.92, info[2], 1e-6);
            assertEquals(GeographicLib.inverse(info[2], info[3], info[4], info[5])[1], info[1], 0.01);
            assertTrue(info[1] > 1000);

            // The arrays answer as the single calls do, with nothing for a null element.
            MapObject[] objects = { park, null, road };
            int[] types = cut.intersectionTypes(objects);
            assertArrayEquals(new int[] { cut.intersectionType(park), 0, cut.intersectionType(road) }, types);
            double[] infos = apart.intersectionInfos(objects);
            assertEquals(18, infos.length);
            assertArrayEquals(info, java.util.Arrays.copyOfRange(infos, 0, 6), 0);
            assertArrayEquals(new double[6], java.util.Arrays.copyOfRange(infos, 6, 12), 0);

            // Clipping the park by half the box leaves part of it.
            try (Geometry clipped = cut.clip(Geometry.INTERSECTION, park))
                {
                assertEquals(Geometry.DEGREES, clipped.coordType());
                double[][] xy = coordinates(clipped, 0);
                double part = GeographicLib.area(xy[0], xy[1]);
                assertTrue(part > 0.2 * park.area() && part < 0.8 * park.area());
                for (double x : xy[0])
                    assertTrue(x <= 11.95 + 1e-9);
                Geometry[] each = cut.clip(Geometry.INTERSECTION, objects);
                assertEquals(3, each.length);
                assertEquals(clipped.pointCount(0), each[0].pointCount(0));
                for (Geometry g : each)
                    if (g != null)
                        g.close();
                }
            // An open geometry clips nothing.
            try (Geometry open = new Geometry(false, half))
                {
                open.setClosed(false);
                assertTrue(open.clip(Geometry.INTERSECTION, park).isEmpty());
                Geometry[] none = open.clip(Geometry.INTERSECTION, objects);
                assertArrayEquals(new Geometry[3], none);
                }
            try (Geometry envelope = Geometry.envelope(road, 20))
                {
                assertEquals(Geometry.DEGREES, envelope.coordType());
                assertFalse(envelope.isEmpty());
                }
            // A geometry of a map object is in map coordinates, closed for a polygon.
            try (Geometry fromPark = new Geometry(park))
                {
                assertEquals(Geometry.MAP, fromPark.coordType());
                assertTrue(fromPark.isClosed());
                assertEquals(park.pointCount(0), fromPark.pointCount(0));
                assertEquals(park.point(0, 2).x, fromPark.point(0, 2).x, 0);
                }
            }
        }

    @Test
    public void closingTwiceDoesNoHarm()
        {
        MapObject park = park("x");
        park.close();
        park.close();
        assertEquals("", park.label());
        assertEquals(0, park.area(), 0);
        }
    }
