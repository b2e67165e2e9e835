package com.halvorine;

import static org.junit.Assert.assertArrayEquals;
import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertFalse;
import static org.junit.Assert.assertNotEquals;
import static org.junit.Assert.assertNotNull;
import static org.junit.Assert.assertNotSame;
import static org.junit.Assert.assertNull;
import static org.junit.Assert.assertTrue;

import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Locale;
import java.util.concurrent.BlockingQueue;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.LinkedBlockingQueue;
import java.util.concurrent.TimeUnit;
import org.junit.AfterClass;
import org.junit.BeforeClass;
import org.junit.Test;

/**
Searching and geocoding from Java over real maps: the world map of Natural Earth's countries and
places, and OpenStreetMap's roads of Gothenburg, at once and on the engine's finder thread, the
results compared with what the C++ facade gives; terrain heights over a raster added to the
Gothenburg map; coordinate conversion against Web Mercator's formulas and geometry measures
against GeographicLib; night mode, blend styles, locale and texts.
*/
public class FindGeocodeHeightsTest extends GothenburgTests
    {
    private static final int MEMORY_MAP = 0x10001;
    private static final double EARTH_RADIUS = 6378137;
    private static Framework world;
    /** The Gothenburg map with a terrain raster, made by the first test that needs it. */
    private static Framework hilly;
    /** The raster's corner and sample spacing in map coordinates. */
    private static double[] terrain;

    @BeforeClass
    public static void openWorld()
        {
        world = TestWorld.open(256, 256);
        }

    @AfterClass
    public static void closeWorld()
        {
        world.close();
        if (hilly != null)
            hilly.close();
        }

    private static FindParam search(String text, String layers)
        {
        FindParam param = new FindParam();
        param.text = text;
        param.layers = layers;
        // No time limit: results are compared with the engine's own search, which has none either.
        param.timeOut = 0;
        return param;
        }

    /** The objects' ids in order; the objects are let go. */
    private static long[] idsOf(MapObject[] objects)
        {
        long[] ids = new long[objects.length];
        for (int i = 0; i < objects.length; i++)
            {
            ids[i] = objects[i].id();
            objects[i].close();
            }
        return ids;
        }

    private static void closeAll(MapObject[] objects)
        {
        if (objects != null)
            for (MapObject object : objects)
                object.close();
        }

    /** The longitude and latitude of an object's centre. */
    private static double[] centre(MapObject object)
        {
        PathPoint point = new PathPoint();
        assertEquals(0, object.centerInDegrees(point));
        return new double[] { point.x, point.y };
        }

    private static Geometry polygon(int coordType, double... xy)
        {
        Geometry geometry = new Geometry(coordType == Geometry.MAP);
        for (int i = 0; i + 1 < xy.length; i += 2)
            geometry.appendPoint(xy[i], xy[i + 1]);
        geometry.setClosed(true);
        if (coordType != Geometry.MAP)
            assertEquals(Geometry.DEGREES, geometry.coordType());
        return geometry;
        }

    // Synchronous searches.

    @Test
    public void findsAPlaceOfTheWorldMapByNameAsTheEngineDoes()
        {
        MapObject[] found = world.find(search("Paris", "place/major"));
        assertEquals(0, world.lastError());
        assertNotNull(found);
        for (MapObject place : found)
            {
            assertEquals("Paris", place.label());
            assertEquals("place/major", place.layerName());
            }
        double[] paris = centre(found[0]);
        assertEquals(2.35, paris[0], 0.1);
        assertEquals(48.86, paris[1], 0.1);
        assertArrayEquals(TestFixtures.findIds(world, "Paris", "place/major"), idsOf(found));

        // Grouped by name: one group holding the same objects.
        MapObjectGroup[] groups = world.findGroups(search("Paris", "place/major"));
        assertEquals(0, world.lastError());
        assertNotNull(groups);
        assertEquals(1, groups.length);
        assertEquals("Paris", groups[0].name);
        assertArrayEquals(TestFixtures.findIds(world, "Paris", "place/major"), idsOf(groups[0].mapObjectArray));
        }

    @Test
    public void searchesThatFindNothingOrAreRefusedReturnNullWithTheirCode()
        {
        world.lastError = 77;
        assertNull(world.find(search("Atlantis", "place/major")));
        assertEquals(0, world.lastError());
        world.lastError = 77;
        assertNull(world.findGroups(search("Atlantis", "place/major")));
        assertEquals(0, world.lastError());

        // Required arguments: 15. A maximum below 1, or no address, is no search: 0.
        assertNull(world.find(null));
        assertEquals(15, world.lastError());
        assertNull(world.findGroups(null));
        assertEquals(15, world.lastError());
        assertNull(world.findPolygonsContainingPath(null, null));
        assertEquals(15, world.lastError());
        assertNull(world.findPointsInPath(null, new FindParam()));
        assertEquals(15, world.lastError());
        world.lastError = 77;
        assertNull(world.findInDisplay(0, 128, 128, 1000));
        assertEquals(0, world.lastError());
        world.lastError = 77;
        assertNull(world.findInLayer(0, "place/major", -180, -85, 180, 85, Geometry.DEGREES));
        assertEquals(0, world.lastError());
        world.lastError = 77;
        assertNull(world.findAddress(5, null, false));
        assertEquals(0, world.lastError());
        world.lastError = 77;
        Address paris = new Address();
        paris.locality = "Paris";
        assertNull(world.findAddress(-1, paris, false));
        assertEquals(0, world.lastError());
        }

    @Test
    public void findsRoadsOfGothenburgByNameInLayersAndByAddress()
        {
        long[] expected = TestFixtures.findIds(gothenburg, "Kungsportsavenyen", "");
        assertTrue(expected.length > 0);
        MapObject[] found = gothenburg.find(search("Kungsportsavenyen", null));
        assertEquals(0, gothenburg.lastError());
        assertNotNull(found);
        for (MapObject road : found)
            {
            assertEquals("Kungsportsavenyen", road.label());
            assertTrue(road.layerName(), road.layerName().startsWith("road/") || road.layerName().startsWith("path/"));
            double[] c = centre(road);
            assertEquals(11.975, c[0], 0.01);
            assertEquals(57.700, c[1], 0.01);
            }
        assertArrayEquals(expected, idsOf(found));

        // The street as an address.
        Address avenyn = new Address();
        avenyn.street = "Kungsportsavenyen";
        MapObject[] byAddress = gothenburg.findAddress(50, avenyn, false);
        assertEquals(0, gothenburg.lastError());
        assertNotNull(byAddress);
        for (MapObject road : byAddress)
            assertEquals("Kungsportsavenyen", road.label());
        closeAll(byAddress);

        // The roads of a small rectangle: each one reaches into it, and at most the maximum come.
        MapObject[] inLayer = gothenburg.findInLayer(3, "road/*", 11.970, 57.699, 11.979, 57.703, Geometry.DEGREES);
        assertEquals(0, gothenburg.lastError());
        assertNotNull(inLayer);
        assertTrue(inLayer.length <= 3);
        for (MapObject road : inLayer)
            {
            assertTrue(road.layerName().startsWith("road/"));
            Rect box = new Rect();
            assertEquals(0, road.boundsInDegrees(box));
            assertTrue(box.minX <= 11.979 && box.maxX >= 11.970 && box.minY <= 57.703 && box.maxY >= 57.699);
            }
        closeAll(inLayer);
        }

    @Test
    public void findsWhatIsDrawnAtADisplayPoint()
        {
        try (Framework view = TestWorld.open(256, 256))
            {
            assertEquals(0, view.setViewCenterLatLong(2.35, 46.5));
            assertEquals(0, view.setScaleDenominatorInView(20000000));
            MapObject[] found = view.findInDisplay(10, 128, 128, 2);
            assertEquals(0, view.lastError());
            assertNotNull(found);
            List<String> labels = new ArrayList<>();
            for (MapObject object : found)
                labels.add(object.label());
            assertTrue(labels.toString(), labels.contains("France"));
            closeAll(found);
            }
        }

    @Test
    public void findsTheCountryHoldingAPathAndThePlacesInsideOne()
        {
        try (Geometry point = new Geometry(false))
            {
            point.appendPoint(2.35, 46.5);
            MapObject[] countries = world.findPolygonsContainingPath(point, search(null, "boundary/major"));
            assertEquals(0, world.lastError());
            assertNotNull(countries);
            // The search goes by the polygons' boxes: France, and maybe others whose box holds the point.
            List<String> names = new ArrayList<>();
            for (MapObject country : countries)
                {
                names.add(country.label());
                assertEquals("boundary/major", country.layerName());
                Rect box = new Rect();
                assertEquals(0, country.boundsInDegrees(box));
                assertTrue(box.minX <= 2.35 && box.maxX >= 2.35 && box.minY <= 46.5 && box.maxY >= 46.5);
                }
            assertTrue(names.toString(), names.contains("France"));
            closeAll(countries);
            }
        try (Geometry box = polygon(Geometry.DEGREES, 1.5, 48, 3.5, 48, 3.5, 49.5, 1.5, 49.5))
            {
            MapObject[] places = world.findPointsInPath(box, null);
            assertEquals(0, world.lastError());
            assertNotNull(places);
            List<String> labels = new ArrayList<>();
            for (MapObject place : places)
                {
                labels.add(place.label());
                double[] c = centre(place);
                assertTrue(c[0] > 1.5 && c[0] < 3.5 && c[1] > 48 && c[1] < 49.5);
                }
            assertTrue(labels.toString(), labels.contains("Paris"));
            closeAll(places);
            }
        }

    // Asynchronous searches.

    /** What one call of a handler brought, and on which thread. */
    private static final class Report
        {
        Object[] found;
        Thread thread;
        }

    private static final class Recorder implements FindHandler, FindGroupHandler
        {
        final BlockingQueue<Report> reports = new LinkedBlockingQueue<>();
        /** Held by the first call until released, so that later searches wait in the finder's queue. */
        volatile CountDownLatch entered;
        volatile CountDownLatch release;

        private void record(Object[] found)
            {
            Report report = new Report();
            report.found = found;
            report.thread = Thread.currentThread();
            reports.add(report);
            if (release != null)
                {
                CountDownLatch held = release;
                release = null;
                entered.countDown();
                try
                    {
                    held.await(30, TimeUnit.SECONDS);
                    }
                catch (InterruptedException e)
                    {
                    Thread.currentThread().interrupt();
                    }
                }
            }

        @Override
        public void handler(MapObject[] objects)
            {
            record(objects);
            }

        @Override
        public void handler(MapObjectGroup[] groups)
            {
            record(groups);
            }

        Report next() throws InterruptedException
            {
            return HandlerCalls.next(reports);
            }
        }

    @Test
    public void findsOnTheFindersThreadWhatItFindsAtOnce() throws Exception
        {
        Recorder recorder = new Recorder();
        assertEquals(0, world.findAsync(recorder, search("Paris", "place/major"), false));
        Report report = recorder.next();
        assertNotSame(Thread.currentThread(), report.thread);
        assertNotNull(report.found);
        MapObject[] objects = (MapObject[]) report.found;
        assertEquals("Paris", objects[0].label());
        assertArrayEquals(TestFixtures.findIds(world, "Paris", "place/major"), idsOf(objects));
        HandlerCalls.assertDetached(report.thread);

        // Nothing found: one call with null.
        assertEquals(0, world.findAsync(recorder, search("Atlantis", "place/major"), false));
        assertNull(recorder.next().found);

        assertEquals(0, world.findAsyncGroups(recorder, search("Paris", "place/major"), false));
        MapObjectGroup[] groups = (MapObjectGroup[]) recorder.next().found;
        assertNotNull(groups);
        assertEquals("Paris", groups[0].name);
        assertArrayEquals(TestFixtures.findIds(world, "Paris", "place/major"), idsOf(groups[0].mapObjectArray));

        Address avenyn = new Address();
        avenyn.street = "Kungsportsavenyen";
        assertEquals(0, gothenburg.findAddressAsync(recorder, 50, avenyn, false, false));
        MapObject[] roads = (MapObject[]) recorder.next().found;
        assertNotNull(roads);
        MapObject[] atOnce = gothenburg.findAddress(50, avenyn, false);
        assertArrayEquals(idsOf(atOnce), idsOf(roads));

        // Refused at once: no handler or no request.
        assertEquals(15, world.findAsync(null, search("Paris", "place/major"), false));
        assertEquals(15, world.findAsync(recorder, null, false));
        assertEquals(15, world.findAsyncGroups(null, new FindParam(), false));
        assertEquals(15, world.findAsyncGroups(recorder, null, false));
        assertEquals(15, gothenburg.findAddressAsync(null, 5, avenyn, false, false));
        assertEquals(15, gothenburg.findAddressAsync(recorder, 5, null, false, false));
        assertNull(recorder.reports.poll(200, TimeUnit.MILLISECONDS));
        }

    @Test
    public void overrideDropsTheSearchesStillWaiting() throws Exception
        {
        Recorder recorder = new Recorder();
        recorder.entered = new CountDownLatch(1);
        CountDownLatch release = new CountDownLatch(1);
        recorder.release = release;
        // The first search holds the finder in its handler while the next ones queue.
        assertEquals(0, world.findAsync(recorder, search("Paris", "place/major"), false));
        assertTrue(recorder.entered.await(30, TimeUnit.SECONDS));
        assertEquals(0, world.findAsync(recorder, search("London", "place/major"), false));
        assertEquals(0, world.findAsync(recorder, search("Tokyo", "place/major"), false));
        assertEquals(0, world.findAsync(recorder, search("Cairo", "place/major"), true));
        release.countDown();

        List<String> heard = new ArrayList<>();
        for (int i = 0; i < 2; i++)
            {
            MapObject[] found = (MapObject[]) recorder.next().found;
            assertNotNull(found);
            heard.add(found[0].label());
            closeAll(found);
            }
        assertEquals(Arrays.asList("Paris", "Cairo"), heard);
        assertNull("a dropped search was heard", recorder.reports.poll(500, TimeUnit.MILLISECONDS));
        }

    // Geocoding, Address and FindParam.

    private static String[] fields(Address a)
        {
        return new String[] { a.building, a.feature, a.street, a.subLocality, a.locality, a.island, a.subAdminArea, a.adminArea, a.country,
                              a.postCode };
        }

    @Test
    public void geocodesPointsAsTheEngineDoes()
        {
        // The world map's countries and places carry no address parts: only the position is found there.
        Object[][] cases = { { world, 2.35, 46.5, false }, { world, 10.0, 51.0, false }, { gothenburg, 11.9745, 57.7010, true } };
        for (Object[] c : cases)
            {
            Framework framework = (Framework) c[0];
            double x = (Double) c[1];
            double y = (Double) c[2];
            String[] expected = TestFixtures.address(framework, x, y, Geometry.DEGREES);
            Address address = new Address();
            address.island = "stale";
            assertEquals(0, framework.getAddress(address, x, y, Geometry.DEGREES));
            assertArrayEquals(Arrays.copyOf(expected, 10), fields(address));
            assertEquals(Arrays.toString(expected), c[3], !address.street.isEmpty());
            String summary = framework.geoCodeSummary(x, y, Geometry.DEGREES);
            assertEquals(expected[10], summary);
            assertTrue(summary, summary.startsWith(String.format(Locale.ROOT, "(%.6fE,%.6fN)", x, y)));
            }
        assertEquals(15, world.getAddress(null, 2.35, 46.5, Geometry.DEGREES));
        }

    @Test
    public void addressesMakeOneLine()
        {
        Address a = new Address();
        a.building = "12";
        a.feature = "Museum";
        a.street = "Main Street";
        a.subLocality = "Old Town";
        a.locality = "Springfield";
        a.island = "Isle";
        a.subAdminArea = "County";
        a.adminArea = "State";
        a.country = "Country";
        a.postCode = "12345";
        assertEquals("12, Main Street, Springfield, State, Country, 12345", a.toString(true));
        assertEquals("12, Main Street, Springfield, 12345", a.toString(false));
        Address b = new Address();
        b.feature = "Museum";
        b.subLocality = "Old Town";
        assertEquals("Museum, Old Town", b.toString(true));
        assertEquals("", new Address().toString(true));
        }

    @Test
    public void findParamInitMakesANearbySearch()
        {
        Object[][] cases = { { 4, "@feature_type='primary road'" }, { FeatureType.NONE, "" } };
        for (Object[] c : cases)
            {
            FindParam param = new FindParam();
            param.maxObjectCount = 7;
            param.layers = "place/major";
            param.attributes = "name";
            param.condition = "rank=1";
            param.text = "Paris";
            param.timeOut = 3;
            param.init((Integer) c[0]);
            assertEquals(64, param.maxObjectCount);
            assertEquals("", param.layers);
            assertEquals("", param.attributes);
            assertEquals(c[1], param.condition);
            // The rest stays.
            assertEquals("Paris", param.text);
            assertEquals(3, param.timeOut, 0);
            }
        assertEquals("primary road", FeatureType.name(4));
        }

    // Terrain heights.

    /** Map coordinates of a point given in degrees, through the engine. */
    private static double[] map(Framework framework, double lon, double lat)
        {
        double[] xy = { lon, lat };
        assertEquals(0, framework.convertCoords(xy, Geometry.DEGREES, Geometry.MAP));
        return xy;
        }

    /**
    Adds a raster over Gothenburg whose heights, -10, 0 and 20 m, rise from west to east; returns
    its corner and sample spacing in map coordinates.
    */
    private static synchronized double[] gothenburgTerrain() throws Exception
        {
        if (terrain == null)
            {
            hilly = TestFixtures.gothenburg();
            double[] sw = map(hilly, 11.85, 57.60);
            double[] ne = map(hilly, 12.10, 57.80);
            double cell = Math.max(ne[0] - sw[0], ne[1] - sw[1]);
            assertEquals(0, TestFixtures.addHeightRow(hilly, sw[0], sw[1], cell, new int[] { -10, 0, 20 }));
            terrain = new double[] { sw[0], sw[1], cell };
            }
        return terrain;
        }

    @Test
    public void heightsAreCutTowardsZeroForTheShortestArray() throws Exception
        {
        double[] t = gothenburgTerrain();
        // Between the samples: 1.645 cells east is 12.9 m, 0.63 cells -3.7 m.
        double[] x = { t[0] + 1.645 * t[2], t[0] + 0.63 * t[2], t[0] + 2 * t[2] };
        double[] y = { t[1] + t[2] / 2, t[1] + t[2] / 2 };
        assertEquals(12.9, hilly.height(x[0], y[0], Geometry.MAP), 1e-6);
        assertEquals(0, hilly.lastError());
        assertEquals(-3.7, hilly.height(x[1], y[1], Geometry.MAP), 1e-6);

        int[] heights = { 99, 99, 99, 99, 99 };
        assertEquals(0, hilly.heights(x, y, heights, Geometry.MAP));
        assertArrayEquals(new int[] { 12, -3, 99, 99, 99 }, heights);

        // Null arrays are refused and nothing is written.
        int[] untouched = { 99, 99 };
        assertEquals(15, hilly.heights(null, y, untouched, Geometry.MAP));
        assertEquals(15, hilly.heights(x, null, untouched, Geometry.MAP));
        assertEquals(15, hilly.heights(x, y, null, Geometry.MAP));
        assertArrayEquals(new int[] { 99, 99 }, untouched);

        // In degrees, and where no height is known.
        int[] one = new int[1];
        assertEquals(0, hilly.heights(new double[] { 11.9745 }, new double[] { 57.7010 }, one, Geometry.DEGREES));
        assertTrue(one[0] >= -10 && one[0] <= 20);
        assertEquals(Framework.UNKNOWN_HEIGHT, hilly.height(0, 0, Geometry.DEGREES), 0);
        assertEquals(6, hilly.lastError());
        assertEquals(6, hilly.heights(new double[] { 0 }, new double[] { 0 }, one, Geometry.DEGREES));
        assertEquals(-32768, one[0]);
        }

    @Test
    public void heightProfileOfARouteIsTheEngines() throws Exception
        {
        gothenburgTerrain();
        double[] points = TestFixtures.points(TestFixtures.AVENYN, TestFixtures.JARNTORGET);
        // Routed over the map without the raster, which has no roads.
        try (Route route = new Route(TestFixtures.createRoute(gothenburg, points, RouteProfile.CAR)))
            {
            HeightProfilePoint[] profile = hilly.heightProfile(route, 250);
            assertNotNull(profile);
            double[] expected = TestFixtures.heightProfile(hilly, route.routeRef, 250);
            assertEquals(expected.length, 5 * profile.length);
            assertTrue(profile.length >= 3);
            for (int i = 0; i < profile.length; i++)
                {
                HeightProfilePoint p = profile[i];
                double[] got = { p.longitude, p.latitude, p.heightInMeters, p.timeInSeconds, p.distanceInMeters };
                assertArrayEquals(Arrays.copyOfRange(expected, 5 * i, 5 * i + 5), got, 0);
                }
            assertEquals(0, profile[0].distanceInMeters, 0);
            assertEquals(route.distance(), profile[profile.length - 1].distanceInMeters, 1e-6);
            // The route runs west, down the slope.
            assertTrue(profile[0].heightInMeters > profile[profile.length - 1].heightInMeters);
            }
        assertNull(hilly.heightProfile(null, 100));
        }

    // Coordinates and measures.

    @Test
    public void convertsWholePairsByWebMercatorsFormulas()
        {
        double[] coords = { 0, 0, 180, 60, 42 };
        assertEquals(0, world.convertCoords(coords, Geometry.DEGREES, Geometry.MAP));
        double[] expected = { 0, 0, 32 * EARTH_RADIUS * Math.PI, 32 * EARTH_RADIUS * Math.log(Math.tan(Math.PI / 4 + Math.toRadians(30))), 42 };
        assertArrayEquals(expected, coords, 1);
        assertEquals(42, coords[4], 0);
        assertEquals(0, world.convertCoords(coords, Geometry.MAP, Geometry.DEGREES));
        assertArrayEquals(new double[] { 0, 0, 180, 60, 42 }, coords, 1e-9);
        assertEquals(15, world.convertCoords(null, Geometry.MAP, Geometry.DEGREES));
        }

    @Test
    public void convertsAGeometryOnceAndWholeOrNotAtAll()
        {
        try (Geometry g = polygon(Geometry.DEGREES, 0, 0, 180, 60, 10, 10))
            {
            assertEquals(0, world.convertGeometryCoords(g, Geometry.MAP));
            assertEquals(Geometry.MAP, g.coordType());
            PathPoint converted = g.point(0, 1);
            assertEquals(32 * EARTH_RADIUS * Math.PI, converted.x, 1);
            // Already in map coordinates: nothing changes.
            assertEquals(0, world.convertGeometryCoords(g, Geometry.MAP));
            assertEquals(converted.x, g.point(0, 1).x, 0);
            assertEquals(converted.y, g.point(0, 1).y, 0);
            }
        assertEquals(15, world.convertGeometryCoords(null, Geometry.DEGREES));

        // A point above the horizon of a perspective view cannot be put on the map: the geometry stays as it was.
        try (Framework view = TestWorld.open(256, 256); Geometry g = new Geometry(false))
            {
            ViewState state = view.viewState();
            state.perspective = true;
            assertEquals(0, view.setViewState(state));
            double[] probe = { 128, 128, 128, -100000 };
            assertNotEquals(0, view.convertCoords(probe, Geometry.DISPLAY, Geometry.DEGREES));
            assertEquals(0, view.convertGeometryCoords(g, Geometry.DISPLAY));
            g.appendPoint(128, 128);
            g.beginContour();
            g.appendPoint(128, -100000);
            assertNotEquals(0, view.convertGeometryCoords(g, Geometry.DEGREES));
            assertEquals(Geometry.DISPLAY, g.coordType());
            assertEquals(128, g.point(0, 0).x, 0);
            assertEquals(128, g.point(0, 0).y, 0);
            }
        }

    @Test
    public void measuresGeometriesAsGeographicLibDoes() throws Exception
        {
        double[] x = { 11.94, 11.96, 11.97, 11.95 };
        double[] y = { 57.68, 57.68, 57.70, 57.71 };
        double[] x2 = { 12.0, 12.1, 12.1 };
        double[] y2 = { 57.6, 57.6, 57.7 };
        try (Geometry g = polygon(Geometry.DEGREES, x[0], y[0], x[1], y[1], x[2], y[2], x[3], y[3]))
            {
            g.beginContour();
            for (int i = 0; i < x2.length; i++)
                g.appendPoint(x2[i], y2[i]);
            double area0 = GeographicLib.area(x, y);
            double area1 = GeographicLib.area(x2, y2);
            double perimeter0 = GeographicLib.length(new double[] { x[0], x[1], x[2], x[3], x[0] }, new double[] { y[0], y[1], y[2], y[3], y[0] });
            assertEquals(area0, Math.abs(gothenburg.geometryAreaOrLength(g, true, true, 0)), area0 * 1e-6);
            assertEquals(0, gothenburg.lastError());
            assertEquals(perimeter0, gothenburg.geometryAreaOrLength(g, false, true, 0), perimeter0 * 1e-6);
            assertEquals(area1, Math.abs(gothenburg.geometryAreaOrLength(g, true, true, 1)), area1 * 1e-6);
            assertEquals(area0 + area1, Math.abs(gothenburg.geometryAreaOrLength(g, true, false, 99)), (area0 + area1) * 1e-6);

            // A contour index out of range is no measure, and lastError is left alone.
            gothenburg.lastError = 77;
            assertEquals(0, gothenburg.geometryAreaOrLength(g, true, true, 2), 0);
            assertEquals(0, gothenburg.geometryAreaOrLength(g, true, true, -1), 0);
            assertEquals(77, gothenburg.lastError());
            }
        gothenburg.lastError = 77;
        assertEquals(0, gothenburg.geometryAreaOrLength(null, true, false, 0), 0);
        assertEquals(0, gothenburg.lastError());
        }

    // Map objects, style and colours.

    @Test
    public void insertsACopyOfAFoundObject()
        {
        MapObject[] found = world.find(search("Paris", "place/major"));
        assertNotNull(found);
        world.lastObjectId = -1;
        assertEquals(0, world.insertCopyOfMapObject(MEMORY_MAP, "copies", found[0], 0, Geometry.MAP, 0, false));
        long id = world.lastObjectId();
        assertNotEquals(-1, id);
        try (MapObject copy = TestFixtures.mapObject(world, MEMORY_MAP, id))
            {
            assertNotNull(copy);
            assertEquals("Paris", copy.label());
            assertEquals("copies", copy.layerName());
            assertArrayEquals(centre(found[0]), centre(copy), 1e-6);
            }
        closeAll(found);
        world.lastObjectId = -1;
        assertEquals(15, world.insertCopyOfMapObject(MEMORY_MAP, "copies", null, 0, Geometry.MAP, 0, false));
        assertEquals(15, world.insertCopyOfMapObject(MEMORY_MAP, "copies", found[0], 0, Geometry.MAP, 0, false));
        assertEquals(-1, world.lastObjectId());
        }

    @Test
    public void nightModeMonochromeAndBlendStylesReturnWhatWasBefore()
        {
        try (Framework f = TestWorld.open(64, 64))
            {
            assertFalse(f.setNightMode(true));
            assertTrue(f.setNightMode(true));
            assertTrue(f.nightMode());
            assertTrue(f.setNightMode(false));
            int color = f.nightModeColor();
            assertEquals(color, f.setNightModeColor(0x80FF0000));
            assertEquals(0x80FF0000, f.nightModeColor());
            assertFalse(f.setMonochrome(true));
            assertTrue(f.monochrome());

            BlendStyle a = new BlendStyle();
            a.styles = "country";
            a.mainColor = 0xFF0000FF;
            a.borderColor = 1;
            a.textColor = 2;
            a.textGlowColor = 3;
            a.iconColor = 4;
            BlendStyle b = new BlendStyle();
            b.mainColor = 0x7F00FF00;
            BlendStyle[] before = f.blendStyleSet();
            BlendStyle[] replaced = f.setBlendStyle(new BlendStyle[] { a, null, b });
            assertEquals(before.length, replaced.length);
            for (int i = 0; i < before.length; i++)
                {
                assertEquals(before[i].styles, replaced[i].styles);
                assertEquals(before[i].mainColor, replaced[i].mainColor);
                }
            BlendStyle[] set = f.blendStyleSet();
            assertEquals(2, set.length);
            assertEquals("country", set[0].styles);
            assertEquals(0xFF0000FF, set[0].mainColor);
            assertEquals(1, set[0].borderColor);
            assertEquals(2, set[0].textColor);
            assertEquals(3, set[0].textGlowColor);
            assertEquals(4, set[0].iconColor);
            assertEquals("", set[1].styles);
            assertEquals(0x7F00FF00, set[1].mainColor);
            BlendStyle[] previous = f.setBlendStyle(null);
            assertEquals(2, previous.length);
            assertEquals("country", previous[0].styles);
            assertEquals(0, f.blendStyleSet().length);
            }
        }

    // Locale, units and text.

    @Test
    public void localeUnitsAndTexts()
        {
        try (Framework f = TestWorld.open(64, 64))
            {
            f.setLocale("de-DE");
            assertEquals("de-DE", f.locale());
            f.setLocale(null);
            assertEquals("", f.locale());
            f.setMetricUnits(true);
            assertTrue(f.metricUnits());
            String metric = f.distanceToString(1500, false);
            assertTrue(metric, metric.contains("1.5") || metric.contains("1,5"));
            f.setMetricUnits(false);
            assertFalse(f.metricUnits());
            assertNotEquals(metric, f.distanceToString(1500, false));
            assertTrue(f.timeToString(3725).contains("1"));
            assertEquals("HELLO \u00c9T\u00c9", f.setCase("hello \u00e9t\u00e9", Framework.CASE_UPPER));
            assertEquals("hello", f.setCase("HeLLo", Framework.CASE_LOWER));
            assertEquals("", f.setCase(null, Framework.CASE_UPPER));
            // A null name does nothing.
            f.setStyleSheetVariable(null, "x");
            f.setStyleSheetVariable("x", null);
            }
        }

    @Test
    public void aFrameworkWithoutAnEngineIsNeverReached()
        {
        Framework closed = new Framework();
        assertNull(closed.find(new FindParam()));
        assertEquals(15, closed.lastError());
        assertNull(closed.findInDisplay(1, 0, 0, 1));
        closed.lastError = 0;
        assertEquals(Framework.UNKNOWN_HEIGHT, closed.height(0, 0, 0), 0);
        assertEquals(15, closed.lastError());
        assertEquals(15, closed.findAsync(new Recorder(), new FindParam(), false));
        assertEquals(15, closed.getAddress(new Address(), 0, 0, 0));
        assertNull(closed.geoCodeSummary(0, 0, 0));
        assertEquals(15, closed.heights(new double[1], new double[1], new int[1], 0));
        assertEquals(15, closed.convertCoords(new double[2], 0, 2));
        assertNull(closed.setBlendStyle(null));
        assertFalse(closed.setNightMode(true));
        assertNull(closed.timeToString(1));
        closed.setLocale("en");
        assertNull(closed.locale());
        }
    }
