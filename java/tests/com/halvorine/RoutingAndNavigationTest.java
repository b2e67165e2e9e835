package com.halvorine;

import static org.junit.Assert.assertArrayEquals;
import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertFalse;
import static org.junit.Assert.assertNotEquals;
import static org.junit.Assert.assertNotNull;
import static org.junit.Assert.assertNull;
import static org.junit.Assert.assertTrue;

import java.io.File;
import java.nio.file.Files;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.atomic.AtomicInteger;
import java.util.concurrent.atomic.AtomicReference;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import org.junit.After;
import org.junit.Test;

/**
Routes over OpenStreetMap's roads of Gothenburg made, shown, written, read and followed through
the Framework's natives, compared with the routes the C++ interface makes of the same points;
traffic that closes a road the route uses.
*/
public class RoutingAndNavigationTest extends GothenburgTests
    {
    private static RoutePoint[] routePoints(double[]... lonLat)
        {
        RoutePoint[] points = new RoutePoint[lonLat.length];
        for (int i = 0; i < lonLat.length; i++)
            {
            points[i] = new RoutePoint();
            points[i].x = lonLat[i][0];
            points[i].y = lonLat[i][1];
            }
        return points;
        }

    /** Distance and time of the C++ car route through the points. */
    private static double[] cppRoute(double[]... lonLat)
        {
        long ref = TestFixtures.createRoute(gothenburg, TestFixtures.points(lonLat), RouteProfile.CAR);
        assertNotEquals("no C++ route", 0, ref);
        Route route = new Route(ref);
        double[] values = TestFixtures.routeValues(ref);
        route.close();
        return new double[] { values[0], values[1] };
        }

    private static Route javaRoute(double[]... lonLat)
        {
        Route route = gothenburg.createRoute(new RouteProfile(), routePoints(lonLat), Geometry.DEGREES);
        assertNotNull("no route: " + gothenburg.lastError(), route);
        return route;
        }

    @After
    public void forgetTheRoute()
        {
        gothenburg.endNavigation();
        gothenburg.deleteRoute();
        gothenburg.clearTrafficInfo();
        }

    @Test
    public void routesEqualTheCppRouteOfTheSamePoints()
        {
        double[] cpp = cppRoute(TestFixtures.JARNTORGET, TestFixtures.AVENYN, TestFixtures.GYLLENKROOKSGATAN);
        try (Route route = javaRoute(TestFixtures.JARNTORGET, TestFixtures.AVENYN, TestFixtures.GYLLENKROOKSGATAN))
            {
            assertEquals(0, gothenburg.lastError());
            assertEquals(cpp[0], route.distance(), 0);
            assertEquals(cpp[1], route.time(), 0);
            assertTrue(route.distance() > 3000);
            String instructions = gothenburg.routeInstructions(route);
            assertNotNull(instructions);
            assertFalse(instructions.isEmpty());
            }
        // In the order of least cost, the middle point comes where it costs least: never more than the order given.
        RoutePoint[] unordered = routePoints(TestFixtures.JARNTORGET, TestFixtures.GYLLENKROOKSGATAN, TestFixtures.AVENYN);
        try (Route best = gothenburg.createBestRoute(new RouteProfile(), unordered, Geometry.DEGREES, true, false, 0))
            {
            assertNotNull("no best route: " + gothenburg.lastError(), best);
            double[] given = cppRoute(TestFixtures.JARNTORGET, TestFixtures.GYLLENKROOKSGATAN, TestFixtures.AVENYN);
            assertTrue(best.time() <= given[1] + 1e-6);
            }
        assertTrue(gothenburg.actualRouterType() != Framework.ROUTER_DEFAULT);
        }

    @Test
    public void anAsynchronousRouteArrivesOnTheRoutersThread() throws Exception
        {
        double[] cpp = cppRoute(TestFixtures.AVENYN, TestFixtures.GYLLENKROOKSGATAN);
        CountDownLatch done = new CountDownLatch(2);
        AtomicInteger code = new AtomicInteger(-1);
        AtomicReference<Route> made = new AtomicReference<>();
        AtomicReference<Thread> thread = new AtomicReference<>();
        AtomicInteger failedCode = new AtomicInteger(-1);
        AtomicReference<Route> failed = new AtomicReference<>();
        int queued = gothenburg.createRouteAsync((result, route) ->
            {
            code.set(result);
            made.set(route);
            thread.set(Thread.currentThread());
            done.countDown();
            }, new RouteProfile(), routePoints(TestFixtures.AVENYN, TestFixtures.GYLLENKROOKSGATAN), Geometry.DEGREES, false);
        assertEquals(0, queued);
        // Points far from every road of the map: the handler hears of the failure, with no route.
        queued = gothenburg.createRouteAsync((result, route) ->
            {
            failedCode.set(result);
            failed.set(route);
            done.countDown();
            }, new RouteProfile(), routePoints(new double[] { 20, 0 }, new double[] { 20.1, 0.1 }), Geometry.DEGREES, false);
        assertEquals(0, queued);
        assertTrue("no answer", done.await(60, TimeUnit.SECONDS));
        assertEquals(0, code.get());
        assertNotEquals(Thread.currentThread(), thread.get());
        try (Route route = made.get())
            {
            assertEquals(cpp[0], route.distance(), 0);
            assertEquals(cpp[1], route.time(), 0);
            }
        assertNotEquals(0, failedCode.get());
        assertNull(failed.get());

        // Requests that cannot be made are refused at once.
        RouteHandler ignored = (result, route) -> { };
        RoutePoint[] points = routePoints(TestFixtures.AVENYN, TestFixtures.JARNTORGET);
        assertEquals(15, gothenburg.createRouteAsync(null, new RouteProfile(), points, Geometry.DEGREES, false));
        assertEquals(15, gothenburg.createRouteAsync(ignored, null, points, Geometry.DEGREES, false));
        assertEquals(15, gothenburg.createRouteAsync(ignored, new RouteProfile(), null, Geometry.DEGREES, false));
        RoutePoint[] withNull = { points[0], null };
        assertEquals(15, gothenburg.createRouteAsync(ignored, new RouteProfile(), withNull, Geometry.DEGREES, false));
        }

    @Test
    public void badArgumentsOfRouteCreationAreRefused()
        {
        RoutePoint[] points = routePoints(TestFixtures.AVENYN, TestFixtures.JARNTORGET);
        // A null profile or array leaves lastError as the call before left it.
        gothenburg.lastError = 42;
        assertEquals(0, gothenburg.createRouteHelper(false, null, points, Geometry.DEGREES, false, false, 0));
        assertEquals(0, gothenburg.createRouteHelper(false, new RouteProfile(), null, Geometry.DEGREES, false, false, 0));
        assertEquals(42, gothenburg.lastError());
        // A null element is refused with 15.
        RoutePoint[] withNull = { null, points[1] };
        assertEquals(0, gothenburg.createRouteHelper(false, new RouteProfile(), withNull, Geometry.DEGREES, false, false, 0));
        assertEquals(15, gothenburg.lastError());

        // Empty route XML gives a handle without a route, and 15.
        long ref = gothenburg.createRouteFromXmlHelper(new RouteProfile(), "");
        assertNotEquals(0, ref);
        assertEquals(15, gothenburg.lastError());
        try (Route empty = new Route(ref))
            {
            assertEquals(0, empty.routeSegmentCount());
            assertNull(gothenburg.routeInstructions(empty));
            assertNull(gothenburg.writeRouteAsXmlString(empty, Framework.FILE_GPX));
            }
        assertNull(gothenburg.createRouteFromXml(null, "<route/>"));
        assertEquals(15, gothenburg.lastError());
        assertNull(gothenburg.createRouteFromXml(new RouteProfile(), "<not a route"));
        assertNotEquals(0, gothenburg.lastError());

        assertEquals(15, gothenburg.readRouteFromXml(""));
        assertEquals(15, gothenburg.readRouteFromXml(null));
        assertEquals(15, gothenburg.useRoute(null));
        assertEquals(15, gothenburg.startNavigation(null, Geometry.DEGREES, false));
        assertNull(gothenburg.routeInstructions(null));
        assertNull(gothenburg.route());
        assertEquals(15, gothenburg.displayRouteChoices(null));

        assertEquals(0, gothenburg.firstTurn(null), 0);
        assertEquals(15, gothenburg.lastError());
        // One element is too few: nothing is written.
        double[] one = { 5 };
        assertEquals(15, gothenburg.getNavigationPosition(one, Geometry.DEGREES));
        assertArrayEquals(new double[] { 5 }, one, 0);
        assertEquals(15, gothenburg.getNavigationPosition(null, Geometry.DEGREES));
        }

    @Test
    public void aFrameworkWithoutItsEngineRefusesEveryCall()
        {
        Framework closed = new Framework();
        RoutePoint[] points = routePoints(TestFixtures.AVENYN, TestFixtures.JARNTORGET);
        assertNull(closed.createRoute(new RouteProfile(), points, Geometry.DEGREES));
        assertEquals(15, closed.lastError());
        assertEquals(15, closed.createRouteAsync((result, route) -> { }, new RouteProfile(), points, Geometry.DEGREES, false));
        assertNull(closed.timeAndDistanceMatrix(new double[] { 1, 2 }, new double[] { 1, 2 }, Geometry.DEGREES));
        assertEquals(15, closed.navigate(15, 0, 11.97, 57.7, 30, 0, 0));
        assertEquals(15, closed.addPolygonSpeedLimit(1, null, 0, 0));
        assertEquals(15, closed.deleteTrafficEvent(1));
        assertNull(closed.routeProfile());
        assertEquals(0, closed.firstTurn(new Turn()), 0);
        closed.enableTrafficInfo(true);
        closed.endNavigation();
        }

    @Test
    public void matricesTakeWholePairsAndMatchTheCppMatrix()
        {
        double[] from = { TestFixtures.AVENYN[0], TestFixtures.AVENYN[1], TestFixtures.JARNTORGET[0], TestFixtures.JARNTORGET[1], 99 };
        double[] to = TestFixtures.points(TestFixtures.GYLLENKROOKSGATAN, TestFixtures.JARNTORGET);
        TimeAndDistanceMatrix matrix = gothenburg.timeAndDistanceMatrix(from, to, Geometry.DEGREES);
        assertNotNull("no matrix: " + gothenburg.lastError(), matrix);
        assertEquals(0, gothenburg.lastError());
        assertEquals(2, matrix.fromCount());
        assertEquals(2, matrix.toCount());
        int[] cpp = TestFixtures.matrixValues(gothenburg, TestFixtures.points(TestFixtures.AVENYN, TestFixtures.JARNTORGET), to);
        for (int i = 0; i < 2; i++)
            for (int j = 0; j < 2; j++)
                {
                assertEquals(cpp[2 + 2 * (2 * i + j)], matrix.time(i, j));
                assertEquals(cpp[3 + 2 * (2 * i + j)], matrix.distance(i, j));
                }
        assertEquals(0, matrix.time(1, 1));
        assertTrue(matrix.distance(0, 0) > 1000);

        gothenburg.lastError = 0;
        assertNull(gothenburg.timeAndDistanceMatrix(null, to, Geometry.DEGREES));
        assertEquals(15, gothenburg.lastError());
        assertNull(gothenburg.timeAndDistanceMatrix(from, null, Geometry.DEGREES));
        assertEquals(15, gothenburg.lastError());
        // One double makes no point, and the engine refuses a matrix without start points: no matrix, its code in lastError.
        gothenburg.lastError = 42;
        assertNull(gothenburg.timeAndDistanceMatrix(new double[] { 11.97 }, to, Geometry.DEGREES));
        assertEquals(15, gothenburg.lastError());
        }

    @Test
    public void aRouterWithoutAccessibilityGroupsReportsItsFailure()
        {
        // The map's routing data (A* tables) is not the turn-expanded graph that tells groups apart.
        double[] points = TestFixtures.points(TestFixtures.AVENYN, TestFixtures.JARNTORGET, TestFixtures.GYLLENKROOKSGATAN);
        int[] groups = { -7, -7 };
        gothenburg.lastError = 42;
        assertFalse(gothenburg.mutuallyAccessible(points, Geometry.DEGREES, groups));
        assertEquals(7, gothenburg.lastError());
        assertArrayEquals(new int[] { -7, -7 }, groups);
        gothenburg.lastError = 42;
        assertFalse(gothenburg.mutuallyAccessible(points, Geometry.DEGREES, null));
        assertEquals(7, gothenburg.lastError());
        // A null points array is refused before the engine is asked: lastError stays.
        gothenburg.lastError = 42;
        assertFalse(gothenburg.mutuallyAccessible(null, Geometry.DEGREES, groups));
        assertEquals(42, gothenburg.lastError());
        }

    @Test
    public void profilesAndRouterTypes()
        {
        RouteProfile walk = new RouteProfile(RouteProfile.WALK);
        assertEquals(0, gothenburg.setRouteProfile(walk));
        assertEquals(walk.name, gothenburg.routeProfile().name);
        assertEquals(0, gothenburg.setRouteProfile(null));
        RouteProfile car = new RouteProfile(RouteProfile.CAR);
        RouteProfile current = gothenburg.routeProfile();
        assertEquals(car.name, current.name);
        assertArrayEquals(car.speed, current.speed, 0);
        assertEquals(0, gothenburg.setRouteProfileType(RouteProfile.CYCLE));
        assertEquals(new RouteProfile(RouteProfile.CYCLE).name, gothenburg.routeProfile().name);
        assertEquals(0, gothenburg.setRouteProfileType(RouteProfile.CAR));
        // The map's routing data takes any profile: it stores none.
        assertEquals(0, gothenburg.builtInRouteProfileCount());
        assertNull(gothenburg.builtInRouteProfile(0));
        assertNull(gothenburg.builtInRouteProfile(-1));
        assertEquals(15, gothenburg.setBuiltInRouteProfile(0));

        gothenburg.setPreferredRouterType(Framework.ROUTER_A_STAR);
        assertEquals(Framework.ROUTER_A_STAR, gothenburg.preferredRouterType());
        gothenburg.setPreferredRouterType(Framework.ROUTER_DEFAULT);
        assertEquals(Framework.ROUTER_DEFAULT, gothenburg.preferredRouterType());
        }

    @Test
    public void routesAreWrittenAsGpxAndRouteXmlAndReadBack() throws Exception
        {
        try (Route route = javaRoute(TestFixtures.JARNTORGET, TestFixtures.AVENYN))
            {
            String gpx = gothenburg.writeRouteAsXmlString(route, Framework.FILE_GPX);
            assertNotNull(gpx);
            assertTrue(gpx.startsWith("<gpx"));
            assertEquals(route.pointCount(0), lonLatOfGpx(gpx).size());
            String xml = gothenburg.writeRouteAsXmlString(route, Framework.FILE_ROUTE_XML);
            assertNotNull(xml);
            assertFalse(xml.equals(gpx));
            // A file type that is no route format cannot be written.
            assertNull(gothenburg.writeRouteAsXmlString(route, 0));

            try (Route read = gothenburg.createRouteFromXml(new RouteProfile(), xml))
                {
                assertNotNull("route XML not read: " + gothenburg.lastError(), read);
                assertEquals(route.distance(), read.distance(), 1e-3 * route.distance());
                assertEquals(route.routeSegmentCount(), read.routeSegmentCount());
                }

            File folder = Files.createTempDirectory("halvorine_route").toFile();
            File xmlFile = new File(folder, "route.xml");
            File gpxFile = new File(folder, "route.gpx");
            try
                {
                assertEquals(15, gothenburg.writeRouteAsXml(route, "", Framework.FILE_ROUTE_XML));
                assertEquals(15, gothenburg.writeRouteAsXml(route, null, Framework.FILE_ROUTE_XML));
                assertEquals(15, gothenburg.writeRouteAsXml(null, xmlFile.getPath(), Framework.FILE_ROUTE_XML));
                assertEquals(0, gothenburg.writeRouteAsXml(route, xmlFile.getPath(), Framework.FILE_ROUTE_XML));
                assertEquals(0, gothenburg.writeRouteAsXml(route, gpxFile.getPath(), Framework.FILE_GPX));
                assertEquals(gpx, new String(Files.readAllBytes(gpxFile.toPath()), "UTF-8"));

                // Read from the file, the route becomes the route in use.
                assertEquals(0, gothenburg.readRouteFromXml(xmlFile.getPath()));
                try (Route current = gothenburg.route())
                    {
                    assertNotNull(current);
                    assertEquals(route.distance(), current.distance(), 1e-3 * route.distance());
                    }
                // The GPX route's path, routed again, comes back as a route over the same roads.
                try (Route fromGpx = gothenburg.createRouteFromXml(new RouteProfile(), gpxFile.getPath()))
                    {
                    assertNotNull("GPX not read: " + gothenburg.lastError(), fromGpx);
                    assertEquals(route.distance(), fromGpx.distance(), 0.05 * route.distance());
                    }
                }
            finally
                {
                xmlFile.delete();
                gpxFile.delete();
                folder.delete();
                }

            assertEquals(0, gothenburg.deleteRoute());
            assertNull(gothenburg.route());
            assertEquals(0, gothenburg.useRoute(route));
            try (Route current = gothenburg.route())
                {
                assertEquals(route.distance(), current.distance(), 0);
                }
            // Reversed, the route in use starts where the route ended (map units are 1/32 m).
            assertEquals(0, gothenburg.reverseRoute());
            try (Route reversed = gothenburg.route())
                {
                PathPoint start = reversed.point(0, 0);
                PathPoint end = route.point(0, route.pointCount(0) - 1);
                assertEquals(end.x, start.x, 30 * 32);
                assertEquals(end.y, start.y, 30 * 32);
                }
            }
        }

    @Test
    public void routeChoicesAreShownOnlyWhenEveryRouteIsThere()
        {
        try (Route a = javaRoute(TestFixtures.JARNTORGET, TestFixtures.AVENYN);
             Route b = javaRoute(TestFixtures.JARNTORGET, TestFixtures.GYLLENKROOKSGATAN))
            {
            assertEquals(15, gothenburg.displayRouteChoices(new Route[] { a, null }));
            assertEquals(0, gothenburg.displayRouteChoices(new Route[] { a, b }));
            assertEquals(0, gothenburg.displayRoute(false));
            }
        }

    /** The longitude, latitude pairs of the points of GPX text, in order. */
    private static List<double[]> lonLatOfGpx(String gpx)
        {
        List<double[]> points = new ArrayList<>();
        Matcher m = Pattern.compile("<rtept lat='([-0-9.eE]+)' lon='([-0-9.eE]+)'").matcher(gpx);
        while (m.find())
            points.add(new double[] { Double.parseDouble(m.group(2)), Double.parseDouble(m.group(1)) });
        return points;
        }

    /** What the test's listener hears after each fix: the state and the turns. */
    private static final class NavigationListener
        {
        final List<Integer> states = new ArrayList<>();
        final List<Integer> turnIndexes = new ArrayList<>();
        final List<String> instructions = new ArrayList<>();
        double lastDistanceToDestination = Double.MAX_VALUE;
        boolean distanceFell = true;

        void handler(int state, Turn first, Turn second, double distanceToDestination)
            {
            states.add(state);
            if (state == Framework.NAVIGATION_ON_ROUTE)
                {
                turnIndexes.add(first.index);
                instructions.add(first.instructions);
                // The second turn comes after the first.
                if (second.index >= 0)
                    assertTrue(second.index > first.index);
                if (distanceToDestination > lastDistanceToDestination + 30)
                    distanceFell = false;
                lastDistanceToDestination = distanceToDestination;
                }
            }
        }

    @Test
    public void aRouteIsFollowedByFixesAlongItsOwnPath()
        {
        try (Route route = javaRoute(TestFixtures.JARNTORGET, TestFixtures.AVENYN))
            {
            List<double[]> path = lonLatOfGpx(gothenburg.writeRouteAsXmlString(route, Framework.FILE_GPX));
            assertEquals(0, gothenburg.useRoute(route));
            NavigationListener listener = new NavigationListener();
            double time = 0;
            for (double[] fix: fixesAlong(path, 12))
                {
                assertEquals(0, gothenburg.navigate(Framework.FIX_TIME_VALID | Framework.FIX_POSITION_VALID | Framework.FIX_SPEED_VALID
                                                    | Framework.FIX_COURSE_VALID, time, fix[0], fix[1], 43, fix[2], 0));
                time += 1;
                Turn first = new Turn();
                Turn second = new Turn();
                double distance = gothenburg.firstTurn(first);
                assertEquals(first.distance, distance, 0);
                gothenburg.secondTurn(second);
                listener.handler(gothenburg.navigationState(), first, second, gothenburg.distanceToDestination());
                }
            assertEquals(Framework.NAVIGATION_ARRIVED, (int) listener.states.get(listener.states.size() - 1));
            assertFalse("never on the route", listener.turnIndexes.isEmpty());
            assertFalse(listener.states.contains(Framework.NAVIGATION_OFF_ROUTE));
            for (int i = 1; i < listener.turnIndexes.size(); i++)
                assertTrue("turns out of order: " + listener.turnIndexes, listener.turnIndexes.get(i) >= listener.turnIndexes.get(i - 1));
            assertTrue("no turn passed: " + listener.turnIndexes,
                       listener.turnIndexes.get(listener.turnIndexes.size() - 1) > listener.turnIndexes.get(0));
            assertTrue(listener.distanceFell);
            assertTrue(listener.instructions.stream().anyMatch(s -> s != null && !s.isEmpty()));

            double[] position = { 0, 0, -3 };
            assertEquals(0, gothenburg.getNavigationPosition(position, Geometry.DEGREES));
            double[] end = path.get(path.size() - 1);
            assertEquals(end[0], position[0], 1e-3);
            assertEquals(end[1], position[1], 1e-3);
            assertEquals(-3, position[2], 0);
            }
        }

    @Test
    public void warningsFollowModeAndDeferredNavigation()
        {
        assertEquals(0, gothenburg.loadNavigationData());
        gothenburg.setNavigatorMinimumFixDistance(0);
        gothenburg.setNavigatorTimeTolerance(10);
        gothenburg.setNavigatorDistanceTolerance(50);
        assertEquals(0, gothenburg.setNearbyObjectWarning(0, null, null, 100, 3));
        int roads = gothenburg.setNearbyObjectWarning(0, "road/", null, 100, 3);
        assertNotEquals(0, roads);
        assertNotEquals(0, gothenburg.setVehicleTypeWarning(100, 0));

        // Deferred, the route is made at the first fix and followed from there.
        assertEquals(0, gothenburg.startNavigation(routePoints(TestFixtures.JARNTORGET, TestFixtures.AVENYN), Geometry.DEGREES, true));
        assertTrue(gothenburg.navigationEnabled());
        int code = gothenburg.navigate(Framework.FIX_POSITION_VALID | Framework.FIX_COURSE_VALID | Framework.FIX_SPEED_VALID, 0,
                                       TestFixtures.JARNTORGET[0], TestFixtures.JARNTORGET[1], 30, 90, 0);
        assertEquals(0, code);
        for (int i = 1; i < 100 && gothenburg.route() == null; i++)
            {
            sleep(50);
            gothenburg.navigate(Framework.FIX_POSITION_VALID | Framework.FIX_SPEED_VALID, i, TestFixtures.JARNTORGET[0],
                                TestFixtures.JARNTORGET[1], 30, 90, 0);
            }
        try (Route route = gothenburg.route())
            {
            assertNotNull("the deferred route never came", route);
            double[] cpp = cppRoute(TestFixtures.JARNTORGET, TestFixtures.AVENYN);
            assertEquals(cpp[0], route.distance(), 0.1 * cpp[0]);
            }
        // With a position, the view follows it.
        assertEquals(0, gothenburg.setFollowMode(Framework.FOLLOW_POSITION | Framework.FOLLOW_HEADING));
        assertEquals(Framework.FOLLOW_POSITION | Framework.FOLLOW_HEADING, gothenburg.followMode());
        assertEquals(0, gothenburg.setFollowScale(1000, 2000, 5000, 10000));
        assertEquals(15, gothenburg.setFollowScale(10000, 5000, 2000, 1000));
        gothenburg.setVehiclePosOffset(0, 0.25);
        assertTrue(gothenburg.distanceToDestination() > 1000);
        assertTrue(gothenburg.estimatedTimeToDestination() > 0);
        assertNotNull(gothenburg.voiceInstruction());

        MapObject[] nearby = gothenburg.copyNearbyObjects();
        assertNotNull(nearby);
        assertTrue("nearby: " + nearby.length, nearby.length >= 3);
        for (MapObject object: nearby)
            object.close();
        assertTrue(gothenburg.deleteNearbyObjectWarning(roads));
        assertFalse(gothenburg.deleteNearbyObjectWarning(roads));
        gothenburg.clearNearbyObjectWarnings();
        gothenburg.navigate(Framework.FIX_POSITION_VALID, 200, TestFixtures.JARNTORGET[0], TestFixtures.JARNTORGET[1], 0, 0, 0);
        assertNull(gothenburg.copyNearbyObjects());

        gothenburg.enableNavigation(false);
        assertFalse(gothenburg.navigationEnabled());
        gothenburg.enableNavigation(true);
        assertEquals(0, gothenburg.setFollowMode(0));
        gothenburg.setVehiclePosOffset(0, 0);
        }

    private static void sleep(long milliseconds)
        {
        try
            {
            Thread.sleep(milliseconds);
            }
        catch (InterruptedException e)
            {
            Thread.currentThread().interrupt();
            }
        }

    /** Fixes every step metres along the path: longitude, latitude and the course there. */
    private static List<double[]> fixesAlong(List<double[]> path, double step)
        {
        List<double[]> fixes = new ArrayList<>();
        for (int i = 0; i + 1 < path.size(); i++)
            {
            double[] a = path.get(i);
            double[] b = path.get(i + 1);
            double length = Util.greatCircleDistanceInMeters(a[0], a[1], b[0], b[1]);
            double course = Util.azimuthInDegrees(a[0], a[1], b[0], b[1]);
            for (double d = 0; d < length; d += step)
                fixes.add(new double[] { a[0] + (b[0] - a[0]) * d / length, a[1] + (b[1] - a[1]) * d / length, course });
            }
        double[] last = path.get(path.size() - 1);
        double[] before = path.get(path.size() - 2);
        fixes.add(new double[] { last[0], last[1], Util.azimuthInDegrees(before[0], before[1], last[0], last[1]) });
        return fixes;
        }

    @Test
    public void theNearestRoadTakesAHeadingOnlyWithinACircle()
        {
        // A point a little way off a road the route uses.
        double[] place;
        try (Route route = javaRoute(TestFixtures.JARNTORGET, TestFixtures.AVENYN))
            {
            List<double[]> path = lonLatOfGpx(gothenburg.writeRouteAsXmlString(route, Framework.FILE_GPX));
            double[] a = path.get(path.size() / 2);
            double[] b = path.get(path.size() / 2 + 1);
            double[] mid = { (a[0] + b[0]) / 2, (a[1] + b[1]) / 2 };
            double azimuth = Util.azimuthInDegrees(a[0], a[1], b[0], b[1]);
            PathPoint off = new PathPoint();
            Util.pointAtAzimuth(off, mid[0], mid[1], azimuth + 90, 6);
            place = new double[] { off.x, off.y };
            }
        NearestRoadInfo withHeading = new NearestRoadInfo();
        assertEquals(0, gothenburg.findNearestRoad(withHeading, place[0], place[1], Geometry.DEGREES, 90, false));
        assertNotEquals(0, withHeading.sideOfRoad);
        assertTrue(withHeading.distance > 1 && withHeading.distance < 30);
        assertNotNull(withHeading.featureInfo);
        assertNotNull(withHeading.name);

        Object[][] cases = { { 360.0, true }, { 0.0, true }, { -1.0, false }, { 360.5, false } };
        for (Object[] c: cases)
            {
            NearestRoadInfo info = new NearestRoadInfo();
            assertEquals(0, gothenburg.displayPositionOnNearestRoad(place[0], place[1], (Double) c[0], info));
            assertEquals("heading " + c[0], (Boolean) c[1], info.sideOfRoad != 0);
            assertEquals(withHeading.nearestPointX, info.nearestPointX, 50);
            }

        // Without an object to fill, the view still moves onto the road.
        assertEquals(0, gothenburg.setViewCenterLatLong(0, 0));
        assertEquals(0, gothenburg.findNearestRoad(null, place[0], place[1], Geometry.DEGREES, -1, true));
        ViewState state = gothenburg.viewState();
        assertEquals(place[0], state.viewCenterDegreesX, 1e-3);
        assertEquals(place[1], state.viewCenterDegreesY, 1e-3);
        }

    @Test
    public void aClosedRoadIsAvoidedUntilItsEventIsDeleted()
        {
        try (Route first = javaRoute(TestFixtures.JARNTORGET, TestFixtures.AVENYN))
            {
            // A small square about a point half-way along the route, in map coordinates.
            int n = first.pointCount(0);
            PathPoint middle = first.point(0, n / 2);
            Rect square = new Rect();
            double half = 8 * 32;
            square.minX = middle.x - half;
            square.minY = middle.y - half;
            square.maxX = middle.x + half;
            square.maxY = middle.y + half;
            gothenburg.enableTrafficInfo(true);
            try (Geometry polygon = new Geometry(true, square))
                {
                assertEquals(0, gothenburg.addPolygonSpeedLimit(0, polygon, 0, 0));
                }
            // The engine chose the event's id.
            long id = gothenburg.lastObjectId();
            assertNotEquals(0, id);
            try (Route avoiding = javaRoute(TestFixtures.JARNTORGET, TestFixtures.AVENYN))
                {
                assertTrue(avoiding.time() > first.time());
                for (int i = 0; i < avoiding.pointCount(0); i++)
                    {
                    PathPoint p = avoiding.point(0, i);
                    assertFalse("the route passes the closed square at point " + i,
                                p.x > square.minX && p.x < square.maxX && p.y > square.minY && p.y < square.maxY);
                    }
                }
            assertEquals(0, gothenburg.deleteTrafficEvent(id));
            try (Route again = javaRoute(TestFixtures.JARNTORGET, TestFixtures.AVENYN))
                {
                assertEquals(first.distance(), again.distance(), 0);
                assertEquals(first.time(), again.time(), 0);
                }
            }
        assertEquals(15, gothenburg.addPolygonSpeedLimit(0, null, 0, 0));
        }
    }
