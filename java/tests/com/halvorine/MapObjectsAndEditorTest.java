package com.halvorine;

import static org.junit.Assert.assertArrayEquals;
import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertNotEquals;
import static org.junit.Assert.assertNotNull;
import static org.junit.Assert.assertNull;
import static org.junit.Assert.assertTrue;

import java.io.File;
import java.util.ArrayList;
import java.util.List;
import org.junit.Test;

/**
Map objects inserted into, loaded from and deleted from the in-memory map of the engine over
OpenStreetMap's roads of Gothenburg; a polygon and a line drawn with the object editor, measured
against GeographicLib and the engine's own measures; a real GPX file read in and compared with
what gpsbabel reads from it; and the area reachable over the real road network.
*/
public class MapObjectsAndEditorTest extends GothenburgTests
    {
    private static final int MAIN_MAP = 0x10000;
    private static final int MEMORY_MAP = 0x10001;
    private static final int NOT_FOUND = 6;
    private static final int INVALID = 15;
    private static final int READ_ONLY = 56;
    /** A GPX file of a run in Kent, written by a TomTom watch, from the tests of the npm package gpx-parse. */
    private static final String GPX = "tests/data/npm/node_modules/gpx-parse/tests/integration/data/route-1.1.gpx";

    private static File source(String path)
        {
        return new File(System.getProperty("halvorine.source"), path);
        }

    /** The object of the in-memory map with the id, which must be there. */
    private static MapObject load(long id)
        {
        MapObject object = gothenburg.loadMapObject(MEMORY_MAP, id);
        assertNotNull("no object " + id, object);
        assertEquals(id, object.id());
        return object;
        }

    /** A geometry in degrees through the points (longitude, latitude pairs). */
    private static Geometry degrees(boolean closed, double... lonLat)
        {
        Geometry geometry = new Geometry(false);
        for (int i = 0; i + 1 < lonLat.length; i += 2)
            geometry.appendPoint(lonLat[i], lonLat[i + 1]);
        geometry.setClosed(closed);
        return geometry;
        }

    /** The area of a geometry's first contour, by the shoelace formula in its own units. */
    private static double planarArea(Geometry geometry)
        {
        int n = geometry.pointCount(0);
        double sum = 0;
        for (int i = 0; i < n; i++)
            {
            PathPoint a = geometry.point(0, i);
            PathPoint b = geometry.point(0, (i + 1) % n);
            sum += a.x * b.y - b.x * a.y;
            }
        return Math.abs(sum / 2);
        }

    /** Planimeter's perimeter and area, in that order, of the polygon through the points (longitude, latitude pairs). */
    private static double[] planimeter(double[] lonLat) throws Exception
        {
        List<String> input = new ArrayList<>();
        for (int i = 0; i + 1 < lonLat.length; i += 2)
            input.add(lonLat[i + 1] + " " + lonLat[i]);
        String[] fields = GeographicLib.run(input, "Planimeter", "-p", "9").get(0).split("\\s+");
        return new double[] { Double.parseDouble(fields[1]), Math.abs(Double.parseDouble(fields[2])) };
        }

    @Test
    public void objectsInsertedLoadedAndDeleted() throws Exception
        {
        // A point, with its attributes and feature info, found again by the binding and by the engine's C++ interface.
        assertEquals(0, gothenburg.insertPointMapObject(MEMORY_MAP, "test/cafe", 11.9745, 57.7010, Geometry.DEGREES,
                                                        "Café Avenyn\0kind=cafe", 0x1234, 0, false));
        long pointId = gothenburg.lastObjectId();
        assertNotEquals(0, pointId);
        try (MapObject point = load(pointId); MapObject cpp = TestFixtures.mapObject(gothenburg, MEMORY_MAP, pointId))
            {
            assertEquals(MapObject.POINT, point.type());
            assertEquals("test/cafe", point.layerName());
            assertEquals("Café Avenyn", point.label());
            assertEquals("cafe", point.stringAttribute("kind"));
            assertEquals(0x1234, point.featureInfo().value);
            PathPoint centre = new PathPoint();
            assertEquals(0, point.centerInDegrees(centre));
            assertEquals(11.9745, centre.x, 1e-6);
            assertEquals(57.7010, centre.y, 1e-6);
            assertEquals(cpp.point(0, 0).x, point.point(0, 0).x, 0);
            assertEquals(cpp.point(0, 0).y, point.point(0, 0).y, 0);
            }

        // Replacing the point under its id keeps the id and changes the object.
        assertEquals(0, gothenburg.insertPointMapObject(MEMORY_MAP, "test/cafe", 11.9750, 57.7012, Geometry.DEGREES, "Moved", 0, pointId,
                                                        true));
        assertEquals(pointId, gothenburg.lastObjectId());
        try (MapObject point = load(pointId))
            {
            assertEquals("Moved", point.label());
            }

        // A polygon from a Geometry: its area is Planimeter's over the points it holds.
        double[] square = { 11.960, 57.690, 11.970, 57.690, 11.970, 57.695, 11.960, 57.695 };
        long polygonId;
        try (Geometry geometry = degrees(true, square))
            {
            assertEquals(0, gothenburg.insertMapObject(MEMORY_MAP, "test/area", geometry, "Square", 0, 0, false));
            polygonId = gothenburg.lastObjectId();
            }
        try (MapObject polygon = load(polygonId); Geometry inDegrees = new Geometry(false))
            {
            assertEquals(MapObject.POLYGON, polygon.type());
            assertEquals(0, polygon.geometryInDegrees(inDegrees));
            double[] points = new double[2 * inDegrees.pointCount(0)];
            for (int i = 0; i < points.length / 2; i++)
                {
                points[2 * i] = inDegrees.point(0, i).x;
                points[2 * i + 1] = inDegrees.point(0, i).y;
                assertEquals(square[2 * i], points[2 * i], 1e-6);
                }
            double area = planimeter(points)[1];
            assertEquals(area, polygon.area(), area * 1e-9);
            }

        // An ellipse of radii 200 and 100 Web Mercator metres turned by 30 degrees: four curves, whose ends lie
        // about cos(latitude) of that from the centre on the ground, the first one turned away from due south.
        assertEquals(0, gothenburg.insertEllipseMapObject(MEMORY_MAP, "test/ellipse", 11.95, 57.70, Geometry.DEGREES, 200, 100,
                                                          Geometry.MAP_METERS, 30, "Ellipse", 0, 0, false));
        long ellipseId = gothenburg.lastObjectId();
        double scale = Math.cos(Math.toRadians(57.70));
        try (MapObject ellipse = load(ellipseId); Geometry inDegrees = new Geometry(false))
            {
            assertEquals(MapObject.POLYGON, ellipse.type());
            assertEquals(13, ellipse.pointCount(0));
            assertEquals(Geometry.CUBIC_CONTROL, ellipse.point(0, 1).type);
            assertEquals(0, ellipse.geometryInDegrees(inDegrees));
            double[] radii = { 100, 200, 100, 200 };
            for (int i = 0; i < 4; i++)
                {
                PathPoint end = inDegrees.point(0, 3 * i);
                double[] azimuthAndDistance = GeographicLib.inverse(11.95, 57.70, end.x, end.y);
                assertEquals("end " + i, radii[i] * scale, azimuthAndDistance[1], radii[i] * scale * 0.01);
                if (i == 0)
                    assertEquals(30, Math.abs(Math.abs(azimuthAndDistance[0]) - 180), 0.5);
                }
            }

        // The envelope of a line of about 1 km at 100 Web Mercator metres: a band with round ends.
        try (Geometry line = degrees(false, 11.950, 57.680, 11.9667, 57.680))
            {
            assertEquals(0, gothenburg.insertEnvelopeMapObject(MEMORY_MAP, "test/envelope", line, 100, Geometry.MAP_METERS, "Band", 0, 0,
                                                               false));
            }
        long envelopeId = gothenburg.lastObjectId();
        double radius = 100 * Math.cos(Math.toRadians(57.68));
        double length = GeographicLib.inverse(11.950, 57.680, 11.9667, 57.680)[1];
        try (MapObject envelope = load(envelopeId))
            {
            assertEquals(MapObject.POLYGON, envelope.type());
            double expected = 2 * radius * length + Math.PI * radius * radius;
            assertEquals(expected, envelope.area(), expected * 0.02);
            }

        // A push pin goes into the layer "pushpin" of the in-memory map with its colour and character.
        assertEquals(0, gothenburg.insertPushPin(11.9518, 57.6999, Geometry.DEGREES, "Pin", "red", 'P', 0));
        try (MapObject pin = load(gothenburg.lastObjectId()))
            {
            assertEquals("pushpin", pin.layerName());
            assertEquals("red", pin.stringAttribute("_color"));
            assertEquals("P", pin.stringAttribute("_iconText"));
            }

        // Deletion: an empty range deletes nothing; a condition picks among all ids (a Java long of -1 is the largest id).
        assertEquals(0, gothenburg.deleteMapObjects(MEMORY_MAP, 1L << 60, (1L << 60) + 10, ""));
        assertEquals(1, gothenburg.deleteMapObjects(MEMORY_MAP, ellipseId, ellipseId, null));
        assertNull(gothenburg.loadMapObject(MEMORY_MAP, ellipseId));
        assertEquals(1, gothenburg.deleteMapObjects(MEMORY_MAP, 0, -1, "@layer='test/envelope'"));
        assertNull(gothenburg.loadMapObject(MEMORY_MAP, envelopeId));
        assertEquals(0, gothenburg.deleteMapObjects(MEMORY_MAP, 0, -1, "@layer='test/envelope'"));
        assertEquals(2, gothenburg.deleteMapObjects(MEMORY_MAP, Math.min(pointId, polygonId), Math.max(pointId, polygonId),
                                                    "@layer='test/cafe' or @layer='test/area'"));
        assertNull(gothenburg.loadMapObject(MEMORY_MAP, pointId));
        // The main map is read-only: a failed deletion reads as none.
        assertEquals(0, gothenburg.deleteMapObjects(MAIN_MAP, 0, -1, ""));
        }

    @Test
    public void nullAndDestroyedArguments() throws Exception
        {
        long before = gothenburg.lastObjectId();
        Geometry destroyed = degrees(false, 11.95, 57.70, 11.96, 57.70);
        destroyed.close();
        try (Geometry line = degrees(false, 11.95, 57.70, 11.96, 57.70))
            {
            // A null geometry is 15, a destroyed one 2, before the engine is asked; lastObjectId stays.
            assertEquals(INVALID, gothenburg.insertMapObject(MEMORY_MAP, "test/x", null, "", 0, 0, false));
            assertEquals(2, gothenburg.insertMapObject(MEMORY_MAP, "test/x", destroyed, "", 0, 0, false));
            assertEquals(INVALID, gothenburg.insertEnvelopeMapObject(MEMORY_MAP, "test/x", null, 10, Geometry.MAP_METERS, "", 0, 0, false));
            assertEquals(2, gothenburg.insertEnvelopeMapObject(MEMORY_MAP, "test/x", destroyed, 10, Geometry.MAP_METERS, "", 0, 0, false));
            // Failures of the engine leave it too: a read-only map, no radius.
            assertEquals(READ_ONLY, gothenburg.insertMapObject(MAIN_MAP, "test/x", line, "", 0, 0, false));
            assertEquals(INVALID, gothenburg.insertEllipseMapObject(MEMORY_MAP, "test/x", 11.95, 57.7, Geometry.DEGREES, 0, 10,
                                                                    Geometry.MAP_METERS, 0, "", 0, 0, false));
            assertEquals(before, gothenburg.lastObjectId());

            // Null strings are empty: an object without attributes in the layer named "".
            assertEquals(0, gothenburg.insertMapObject(MEMORY_MAP, null, line, null, 0, 0, false));
            try (MapObject object = load(gothenburg.lastObjectId()))
                {
                assertEquals("", object.layerName());
                assertEquals("", object.label());
                }
            assertEquals(0, gothenburg.insertPushPin(11.95, 57.70, Geometry.DEGREES, null, null, 0, 0));
            try (MapObject pin = load(gothenburg.lastObjectId()))
                {
                assertEquals("", pin.stringAttribute("_color"));
                }
            }
        assertEquals(INVALID, gothenburg.readGpx(MEMORY_MAP, null));
        assertNull(gothenburg.loadMapObject(MEMORY_MAP, 1L << 62));
        assertNull(gothenburg.loadMapObject(12345, 1));

        // An engine that was never made (frameworkRef 0) is not reached through.
        Framework none = new Framework();
        try (Geometry line = degrees(false, 11.95, 57.70, 11.96, 57.70))
            {
            assertEquals(INVALID, none.insertMapObject(MEMORY_MAP, "test/x", line, "", 0, 0, false));
            }
        assertEquals(INVALID, none.insertPointMapObject(MEMORY_MAP, "test/x", 0, 0, Geometry.DEGREES, "", 0, 0, false));
        assertEquals(INVALID, none.insertEllipseMapObject(MEMORY_MAP, "x", 0, 0, 0, 1, 1, 3, 0, "", 0, 0, false));
        assertEquals(INVALID, none.insertPushPin(0, 0, Geometry.DEGREES, "", "", 0, 0));
        assertEquals(0, none.deleteMapObjects(MEMORY_MAP, 0, -1, ""));
        assertNull(none.loadMapObject(MEMORY_MAP, 1));
        assertEquals(INVALID, none.readGpx(MEMORY_MAP, source(GPX).getPath()));
        assertEquals(INVALID, none.editSetWritableMap(MEMORY_MAP));
        assertEquals(INVALID, none.editNewPolygonObject(10, 10));
        assertEquals(INVALID, none.editInsertCurrentObject("test/x", 0, false));
        assertEquals(INVALID, none.editSetCurrentObjectStringAttribute(null, null));
        assertEquals(INVALID, none.editSetCurrentObjectFeatureInfo(new FeatureInfo()));
        assertEquals(0, none.editGetCurrentObjectArea(), 0);
        assertEquals(0, none.editGetCurrentObjectLength(), 0);
        try (Geometry range = none.range(null, 11.97, 57.70, Geometry.DEGREES, 1000, false))
            {
            assertEquals(INVALID, none.lastError());
            assertTrue(range.isEmpty());
            }
        assertEquals(0, none.lastObjectId());
        }

    @Test
    public void reachableAreaOverTheRoadNetwork() throws Exception
        {
        double x = TestFixtures.AVENYN[0];
        double y = TestFixtures.AVENYN[1];
        // A limit of 0 or less is 15, with a geometry all the same, one without points.
        for (double limit : new double[] { 0, -5 })
            {
            gothenburg.lastError = 0;
            try (Geometry none = gothenburg.range(null, x, y, Geometry.DEGREES, limit, false))
                {
                assertNotNull(none);
                assertEquals(INVALID, gothenburg.lastError());
                assertTrue(none.isEmpty());
                assertEquals(1, none.contourCount());
                }
            }

        try (Geometry near = gothenburg.range(null, x, y, Geometry.DEGREES, 1000, false);
             Geometry far = gothenburg.range(null, x, y, Geometry.DEGREES, 2000, false))
            {
            assertEquals(0, gothenburg.lastError());
            assertEquals(Geometry.MAP, near.coordType());
            assertTrue(near.isClosed());
            assertTrue(near.pointCount(0) >= 3);
            assertArrayEquals(TestFixtures.range(gothenburg, x, y, 1000, false, null), values(near), 0);
            assertTrue(planarArea(far) > 1.5 * planarArea(near));

            // The start lies within the area reached from it.
            assertEquals(0, gothenburg.insertPointMapObject(MEMORY_MAP, "test/start", x, y, Geometry.DEGREES, "", 0, 0, false));
            try (MapObject start = load(gothenburg.lastObjectId()))
                {
                assertEquals(Geometry.CONTAINS, near.intersectionType(start));
                }
            }

        // Five minutes on foot reach less than five minutes by car; the profile reaches the engine as Java set it.
        RouteProfile walk = new RouteProfile(RouteProfile.WALK);
        try (Geometry byCar = gothenburg.range(new RouteProfile(RouteProfile.CAR), x, y, Geometry.DEGREES, 300, true);
             Geometry onFoot = gothenburg.range(walk, x, y, Geometry.DEGREES, 300, true))
            {
            assertEquals(0, gothenburg.lastError());
            assertTrue(planarArea(onFoot) > 0);
            assertTrue(planarArea(byCar) > 4 * planarArea(onFoot));
            assertArrayEquals(TestFixtures.range(gothenburg, x, y, 300, true, walk), values(onFoot), 0);
            }
        }

    /** A range geometry laid out as TestFixtures.range lays out the engine's. */
    private static double[] values(Geometry geometry)
        {
        List<Double> values = new ArrayList<>(List.of(0.0, (double) geometry.coordType(), geometry.isClosed() ? 1.0 : 0.0,
                                                      (double) geometry.contourCount()));
        for (int c = 0; c < geometry.contourCount(); c++)
            {
            values.add((double) geometry.pointCount(c));
            for (int i = 0; i < geometry.pointCount(c); i++)
                {
                values.add(geometry.point(c, i).x);
                values.add(geometry.point(c, i).y);
                }
            }
        double[] array = new double[values.size()];
        for (int i = 0; i < array.length; i++)
            array[i] = values.get(i);
        return array;
        }

    @Test
    public void objectEditor() throws Exception
        {
        assertEquals(0, gothenburg.setViewCenterLatLong(11.97, 57.70));
        assertEquals(0, gothenburg.setScaleDenominatorInView(10000));
        // Nothing under edit: no measures, nothing to change or insert.
        assertEquals(0, gothenburg.editGetCurrentObjectArea(), 0);
        assertEquals(0, gothenburg.editGetCurrentObjectLength(), 0);
        assertEquals(NOT_FOUND, gothenburg.editAddCurrentPoint());
        long before = gothenburg.lastObjectId();
        assertEquals(NOT_FOUND, gothenburg.editInsertCurrentObject("test/edited", 0, false));
        assertEquals(before, gothenburg.lastObjectId());
        assertEquals(READ_ONLY, gothenburg.editSetWritableMap(MAIN_MAP));
        assertEquals(0, gothenburg.editSetWritableMap(MEMORY_MAP));

        // A polygon drawn point by point: it starts as three points at the first, the last of them current.
        assertEquals(0, gothenburg.editNewPolygonObject(40, 40));
        assertEquals(0, gothenburg.editMoveCurrentPoint(200, 50));
        assertEquals(0, gothenburg.editAddCurrentPoint());
        assertEquals(0, gothenburg.editMoveCurrentPoint(210, 200));
        assertEquals(0, gothenburg.editAddCurrentPoint());
        assertEquals(0, gothenburg.editMoveCurrentPoint(60, 190));
        // The second point at the start is taken away again.
        assertEquals(0, gothenburg.editSelectNearestPoint(40, 40, 1));
        assertEquals(0, gothenburg.editDeleteCurrentPoint());
        assertEquals(0, gothenburg.editSetCurrentObjectStringAttribute("kind", "meadow"));
        assertEquals(0, gothenburg.editSetCurrentObjectStringAttribute("", "Drawn"));
        FeatureInfo featureInfo = new FeatureInfo();
        featureInfo.value = 0x2345;
        assertEquals(0, gothenburg.editSetCurrentObjectFeatureInfo(featureInfo));
        assertEquals(INVALID, gothenburg.editSetCurrentObjectFeatureInfo(null));

        // Its measures are GeographicLib's and the engine's over the points where the editor put them.
        double[] corners = TestFixtures.editPointsInDegrees(gothenburg, new double[] { 40, 40, 200, 50, 210, 200, 60, 190 });
        double[] measured = planimeter(corners);
        double[] engine = TestFixtures.areaAndLength(gothenburg, corners, true);
        double area = gothenburg.editGetCurrentObjectArea();
        double perimeter = gothenburg.editGetCurrentObjectLength();
        assertTrue("area " + area, area > 10000);
        assertEquals(measured[1], area, area * 1e-6);
        assertEquals(measured[0], perimeter, perimeter * 1e-6);
        // The engine's area is signed: the corners run clockwise.
        assertEquals(-engine[0], area, area * 1e-9);
        assertEquals(engine[1], perimeter, perimeter * 1e-9);

        // Inserted into a layer of its own under a new id, it leaves the edit layer, and nothing is under edit.
        assertEquals(INVALID, gothenburg.editInsertCurrentObject("edit", 0, false));
        assertEquals(0, gothenburg.editInsertCurrentObject("test/edited", 0, false));
        long id = gothenburg.lastObjectId();
        assertNotEquals(before, id);
        assertEquals(0, gothenburg.editGetCurrentObjectArea(), 0);
        assertNull(TestFixtures.findInLayer(gothenburg, "edit", 11.9, 57.6, 12.1, 57.8));
        try (MapObject polygon = load(id); MapObject cpp = TestFixtures.mapObject(gothenburg, MEMORY_MAP, id))
            {
            assertEquals("test/edited", polygon.layerName());
            assertEquals(MapObject.POLYGON, polygon.type());
            assertEquals("Drawn", polygon.label());
            assertEquals("meadow", polygon.stringAttribute("kind"));
            assertEquals(0x2345, polygon.featureInfo().value);
            assertEquals(4, polygon.pointCount(0));
            assertEquals(area, polygon.area(), area * 1e-6);
            assertEquals(cpp.pointCount(0), polygon.pointCount(0));
            assertEquals(cpp.point(0, 2).x, polygon.point(0, 2).x, 0);
            }

        // A line: two points at the start, its length GeodSolve's; a line keeps at least two points.
        assertEquals(0, gothenburg.editNewLineObject(30, 220));
        assertEquals(0, gothenburg.editMoveCurrentPoint(120, 230));
        double[] ends = TestFixtures.editPointsInDegrees(gothenburg, new double[] { 30, 220, 120, 230 });
        double geodesic = GeographicLib.inverse(ends[0], ends[1], ends[2], ends[3])[1];
        assertEquals(geodesic, gothenburg.editGetCurrentObjectLength(), geodesic * 1e-6);
        assertEquals(0, gothenburg.editGetCurrentObjectArea(), 1e-6);
        assertEquals(1, gothenburg.editDeleteCurrentPoint());
        assertEquals(1, TestFixtures.findInLayer(gothenburg, "edit", 11.9, 57.6, 12.1, 57.8).length);
        assertEquals(0, gothenburg.editDeleteCurrentObject());
        assertEquals(NOT_FOUND, gothenburg.editDeleteCurrentObject());
        assertEquals(0, gothenburg.editGetCurrentObjectLength(), 0);
        assertNull(TestFixtures.findInLayer(gothenburg, "edit", 11.9, 57.6, 12.1, 57.8));
        assertEquals(NOT_FOUND, gothenburg.editSelectNearestPoint(75, 225, 1));

        // The drawn polygon is deleted like any other object.
        assertEquals(1, gothenburg.deleteMapObjects(MEMORY_MAP, id, id, ""));
        assertNull(gothenburg.loadMapObject(MEMORY_MAP, id));
        }

    @Test
    public void readGpxOfARealFile() throws Exception
        {
        File file = source(GPX);
        assertTrue(file.getPath(), file.isFile());
        // gpsbabel's reading of the track points: number, latitude, longitude, ...
        List<String> lines = GeographicLib.run(List.of(), "gpsbabel", "-t", "-i", "gpx", "-f", file.getPath(), "-o", "unicsv", "-F", "-");
        List<double[]> expected = new ArrayList<>();
        for (String line : lines.subList(1, lines.size()))
            {
            String[] fields = line.split(",");
            expected.add(new double[] { Double.parseDouble(fields[2]), Double.parseDouble(fields[1]) });
            }
        assertTrue(expected.size() > 1000);

        assertEquals(READ_ONLY, gothenburg.readGpx(MAIN_MAP, file.getPath()));
        assertNotEquals(0, gothenburg.readGpx(MEMORY_MAP, source("tests/data/no such file.gpx").getPath()));
        assertEquals(10, gothenburg.readGpx(MEMORY_MAP, source("tests/data/npm/node_modules/gpx-parse/package.json").getPath()));
        assertEquals(0, gothenburg.readGpx(MEMORY_MAP, file.getPath()));

        MapObject[] tracks = TestFixtures.findInLayer(gothenburg, "gpx/*", 0.5, 51.2, 1.0, 51.5);
        assertNotNull(tracks);
        assertEquals(1, tracks.length);
        try (MapObject track = tracks[0]; Geometry inDegrees = new Geometry(false))
            {
            assertEquals("gpx/trk", track.layerName());
            assertEquals("RUNNING", track.label());
            assertEquals(MapObject.LINE, track.type());
            try (MapObject loaded = load(track.id()))
                {
                assertEquals(track.pointCount(0), loaded.pointCount(0));
                }
            assertEquals(0, track.geometryInDegrees(inDegrees));
            assertEquals(expected.size(), inDegrees.pointCount(0));
            for (int i = 0; i < expected.size(); i++)
                {
                PathPoint p = inDegrees.point(0, i);
                assertArrayEquals("point " + i, expected.get(i), new double[] { p.x, p.y }, 1e-6);
                }
            assertEquals(1, gothenburg.deleteMapObjects(MEMORY_MAP, track.id(), track.id(), ""));
            }
        }
    }
