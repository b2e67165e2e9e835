package com.halvorine;

import static org.junit.Assert.assertArrayEquals;
import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertNotEquals;
import static org.junit.Assert.assertNotNull;
import static org.junit.Assert.assertNull;
import static org.junit.Assert.assertTrue;

import java.io.File;
import java.nio.file.Files;
import org.junit.Test;

/** Routes over OpenStreetMap's roads of Gothenburg read from Java and compared with the C++ route; route profiles. */
public class RouteTest extends GothenburgTests
    {
    private static Route route(double[]... points)
        {
        long ref = TestFixtures.createRoute(gothenburg, TestFixtures.points(points), RouteProfile.CAR);
        assertNotEquals("no route", 0, ref);
        return new Route(ref);
        }

    @Test
    public void segmentsReadFromJavaEqualTheCppRoute()
        {
        try (Route route = route(TestFixtures.JARNTORGET, TestFixtures.AVENYN, TestFixtures.GYLLENKROOKSGATAN))
            {
            double[] totals = TestFixtures.routeValues(route.routeRef);
            assertEquals(totals[0], route.distance(), 0);
            assertEquals(totals[1], route.time(), 0);
            assertEquals(totals[2], route.tollRoadDistance(), 0);
            assertEquals((int) totals[3], route.routeSegmentCount());
            assertTrue("segments: " + route.routeSegmentCount(), route.routeSegmentCount() > 5);
            assertTrue("distance " + route.distance(), route.distance() > 3000);

            boolean named = false;
            boolean secondLeg = false;
            for (int i = 0; i < route.routeSegmentCount(); i++)
                try (RouteSegment segment = route.segment(i))
                    {
                    double[] v = TestFixtures.segmentValues(route.routeRef, i);
                    double[] java = { segment.distance(), segment.time(), segment.turnTime(), segment.turnType(), segment.isContinue() ? 1 : 0,
                                      segment.roundaboutState(), segment.turnAngle(), segment.exitNumber(), segment.choices(),
                                      segment.section(), segment.featureInfo().value, segment.pointCount(0) };
                    assertArrayEquals("segment " + i, v, java, 0);
                    String[] texts = TestFixtures.segmentTexts(route.routeRef, i);
                    assertArrayEquals(texts, new String[] { segment.name(), segment.ref(), segment.destination(), segment.instructions() });
                    named |= !segment.name().isEmpty();
                    secondLeg |= segment.section() == 1;

                    int[] points = TestFixtures.segmentPoints(route.routeRef, i);
                    for (int p = 0; p < segment.pointCount(0); p++)
                        {
                        PathPoint point = segment.point(0, p);
                        assertEquals(points[2 * p], point.x, 0);
                        assertEquals(points[2 * p + 1], point.y, 0);
                        }
                    // Only contour 0 exists.
                    assertEquals(0, segment.pointCount(1));
                    assertNull(segment.point(0, segment.pointCount(0)));
                    assertNull(segment.point(1, 0));
                    assertNull(segment.point(0, -1));
                    }
            assertTrue("no road names", named);
            assertTrue("one leg only", secondLeg);
            assertNull(route.segment(route.routeSegmentCount()));
            assertNull(route.segment(-1));
            }
        }

    @Test
    public void aSegmentOutlivesItsRoute()
        {
        RouteSegment segment;
        double distance;
        try (Route route = route(TestFixtures.JARNTORGET, TestFixtures.AVENYN))
            {
            segment = route.segment(1);
            distance = TestFixtures.segmentValues(route.routeRef, 1)[0];
            }
        assertEquals(distance, segment.distance(), 0);
        segment.close();
        segment.close();
        // A segment let go of reads as nothing.
        assertEquals(0, segment.distance(), 0);
        assertEquals("", segment.name());
        }

    @Test
    public void pathPointsAndGeometry()
        {
        try (Route route = route(TestFixtures.AVENYN, TestFixtures.GYLLENKROOKSGATAN); Geometry geometry = route.geometry())
            {
            assertEquals(1, route.contourCount());
            int n = route.pointCount(0);
            assertEquals((int) TestFixtures.routeValues(route.routeRef)[4], n);
            assertEquals(Geometry.MAP, geometry.coordType());
            assertEquals(n, geometry.pointCount(0));
            for (int i = 0; i < n; i += 7)
                {
                assertEquals(geometry.point(0, i).x, route.point(0, i).x, 0);
                assertEquals(geometry.point(0, i).y, route.point(0, i).y, 0);
                }
            // Out of range: no points, and the point (0, 0).
            assertEquals(0, route.pointCount(1));
            assertEquals(0, route.pointCount(-1));
            for (int[] index : new int[][] { { 1, 0 }, { 0, n }, { -1, 0 }, { 0, -1 } })
                {
                PathPoint p = route.point(index[0], index[1]);
                assertEquals(0, p.x, 0);
                assertEquals(0, p.y, 0);
                }
            }
        }

    @Test
    public void placesAlongTheRoute()
        {
        try (Route route = route(TestFixtures.AVENYN, TestFixtures.GYLLENKROOKSGATAN))
            {
            NearestSegmentInfo start = route.pointAtDistance(0);
            assertEquals(0, start.segmentIndex);
            assertEquals(route.point(0, 0).x, start.nearestPointX, 0.5);
            assertEquals(route.point(0, 0).y, start.nearestPointY, 0.5);
            NearestSegmentInfo atTimeZero = route.pointAtTime(0);
            assertEquals(start.nearestPointX, atTimeZero.nearestPointX, 0);
            assertEquals(0, atTimeZero.timeAlongRoute, 0);

            NearestSegmentInfo middle = route.pointAtDistance(route.distance() / 2);
            assertEquals(route.distance() / 2, middle.distanceAlongRoute, 1e-6);
            assertTrue(middle.timeAlongRoute > 0 && middle.timeAlongRoute < route.time());
            // The heading is the direction of the line the place lies on, in degrees anticlockwise from east.
            try (RouteSegment segment = route.segment(middle.segmentIndex))
                {
                PathPoint a = segment.point(0, middle.lineIndex);
                PathPoint b = segment.point(0, middle.lineIndex + 1);
                assertEquals(Math.toDegrees(Math.atan2(b.y - a.y, b.x - a.x)), middle.heading, 1e-9);
                }

            // The place nearest a point beside the route, from map coordinates rounded to whole units.
            NearestSegmentInfo near = route.nearestSegment(middle.nearestPointX + 320.4, middle.nearestPointY - 0.5, 0, middle.distanceAlongRoute);
            NearestSegmentInfo rounded = route.nearestSegment(Math.round(middle.nearestPointX + 320.4), Math.round(middle.nearestPointY) - 1, 0,
                                                              middle.distanceAlongRoute);
            assertEquals(middle.segmentIndex, near.segmentIndex);
            assertEquals(rounded.distanceToRoute, near.distanceToRoute, 0);
            assertTrue("distance to route " + near.distanceToRoute, near.distanceToRoute > 0 && near.distanceToRoute <= 10.1);
            }
        }

    @Test
    public void aCopyWithoutPrivateRoadsKeepsThePublicOnes()
        {
        try (Route route = route(TestFixtures.JARNTORGET, TestFixtures.AVENYN); Route copy = route.copyWithoutRestrictedSegments())
            {
            assertTrue(copy.routeSegmentCount() <= route.routeSegmentCount());
            assertTrue(copy.routeSegmentCount() > 0);
            assertTrue(copy.distance() <= route.distance());
            }
        }

    @Test
    public void aProfileReadFromARouteAndChangedInJavaMakesTheRoute() throws Exception
        {
        double[] points = TestFixtures.points(TestFixtures.JARNTORGET, TestFixtures.AVENYN);
        try (Route car = route(TestFixtures.JARNTORGET, TestFixtures.AVENYN))
            {
            RouteProfile profile = new RouteProfile(car);
            assertEquals(TestFixtures.routeProfileXml(car.routeRef), profile.writeAsXmlString());
            assertEquals(TestFixtures.routeValues(car.routeRef)[5], profile.speed[0], 0);

            profile.name = "slow car \u00e5\u00e4\u00f6";
            // Half speed on every road: the bonuses (which may be negative) are halved with the
            // speeds, as a bonus larger than its road's speed would close the road.
            for (int i = 0; i < profile.speed.length; i++)
                {
                profile.speed[i] /= 2;
                profile.bonus[i] /= 2;
                }
            profile.turnTime = 9;
            profile.crossTrafficTurnTime = 9;
            profile.gradientFlags = 0x8000000000000001L;
            try (Route slow = new Route(TestFixtures.createRouteWithProfile(gothenburg, points, profile)))
                {
                assertTrue(slow.time() > 1.6 * car.time());
                RouteProfile back = new RouteProfile(slow);
                assertEquals(profile.writeAsXmlString(), back.writeAsXmlString());
                assertEquals(profile.name, back.name);
                assertEquals(0x8000000000000001L, back.gradientFlags);
                assertArrayEquals(profile.speed, back.speed, 0);
                }
            }
        // A handle that holds no route changes nothing.
        RouteProfile walk = new RouteProfile(RouteProfile.WALK);
        String before = walk.writeAsXmlString();
        try (Route none = new Route(0))
            {
            new RouteProfile(none);
            }
        assertEquals(before, walk.writeAsXmlString());
        }

    @Test
    public void profileXmlRoundTrips() throws Exception
        {
        for (int type = RouteProfile.CAR; type <= RouteProfile.SKI + 1; type++)
            {
            RouteProfile profile = new RouteProfile(type);
            // Written from Java, each profile is the engine's own, its one-way rule included.
            assertEquals(TestFixtures.profileXml(type), profile.writeAsXmlString());
            RouteProfile read = new RouteProfile(RouteProfile.CAR);
            assertEquals(0, read.readFromXmlString(profile.writeAsXmlString()));
            assertEquals(profile.writeAsXmlString(), read.writeAsXmlString());
            }
        RouteProfile walk = new RouteProfile(RouteProfile.WALK);
        assertEquals(0, walk.vehicleType & RouteProfile.OBEYS_ONE_WAY);
        assertTrue(walk.writeAsXmlString().contains("obey_one_way='false'"));

        File folder = Files.createTempDirectory("halvorine_profile").toFile();
        File file = new File(folder, "cycle.xml");
        RouteProfile cycle = new RouteProfile(RouteProfile.CYCLE);
        cycle.restrictionOverride[7] = RouteProfile.OBEYS_ONE_WAY;
        cycle.gradientSpeed[3] = -4.5;
        assertEquals(0, cycle.writeAsXmlFile(file.getPath()));
        RouteProfile read = new RouteProfile();
        assertEquals(0, read.readFromXmlFile(file.getPath()));
        assertEquals(cycle.writeAsXmlString(), read.writeAsXmlString());
        assertEquals(-4.5, read.gradientSpeed[3], 0);
        assertEquals(RouteProfile.OBEYS_ONE_WAY, read.restrictionOverride[7]);
        file.delete();
        folder.delete();
        }

    @Test
    public void failedReadsLeaveTheProfileAsItWas()
        {
        RouteProfile profile = new RouteProfile(RouteProfile.HIKE);
        String before = profile.writeAsXmlString();
        int code = profile.readFromXmlString("<HalvorineRouteProfile><speed");
        assertTrue("code " + Integer.toHexString(code), Integer.compareUnsigned(code, 0x10000000) >= 0);
        assertEquals(before, profile.writeAsXmlString());
        assertEquals(15, profile.readFromXmlString(null));
        assertEquals(15, profile.readFromXmlFile(null));
        assertNotEquals(0, profile.readFromXmlFile("/nonexistent/profile.xml"));
        assertEquals(15, profile.writeAsXmlFile(null));
        assertEquals(15, profile.writeAsXmlFile(""));
        assertEquals(6, profile.writeAsXmlFile("/nonexistent/folder/profile.xml"));
        assertEquals(before, profile.writeAsXmlString());
        assertNotNull(profile.name);
        }
    }
