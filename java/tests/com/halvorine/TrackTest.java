package com.halvorine;

import static org.junit.Assert.assertArrayEquals;
import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertFalse;
import static org.junit.Assert.assertNotEquals;
import static org.junit.Assert.assertNotNull;
import static org.junit.Assert.assertNull;
import static org.junit.Assert.assertTrue;

import java.io.File;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.util.ArrayList;
import java.util.List;
import org.junit.Test;

/**
The recorded track: fixes fed to the engine over Gothenburg's roads while recording is on and off,
the track handed to Java and compared with the engine's, its length with GeodSolve's, shown on the
map, and written as GPX that xmllint and gpsbabel read back with the same points.
*/
public class TrackTest extends GothenburgTests
    {
    /** Fixes from Järntorget to Avenyn about 70 metres apart, one a second from the time given. */
    private static List<double[]> fixes(int count, double startTime)
        {
        double[] from = TestFixtures.JARNTORGET;
        double[] to = TestFixtures.AVENYN;
        List<double[]> fixes = new ArrayList<>();
        for (int i = 0; i < count; i++)
            {
            double t = i / (double) (count - 1);
            fixes.add(new double[] { from[0] + t * (to[0] - from[0]), from[1] + t * (to[1] - from[1]), startTime + i });
            }
        return fixes;
        }

    private static void feed(List<double[]> fixes)
        {
        for (double[] fix : fixes)
            assertEquals(0, gothenburg.navigate(Framework.FIX_TIME_VALID | Framework.FIX_POSITION_VALID, fix[2], fix[0], fix[1], 0, 0, 0));
        }

    /** The geodesic length of the line through the fixes, by GeodSolve. */
    private static double geodesicLength(List<double[]> fixes) throws Exception
        {
        double[] x = new double[fixes.size()];
        double[] y = new double[fixes.size()];
        for (int i = 0; i < x.length; i++)
            {
            x[i] = fixes.get(i)[0];
            y[i] = fixes.get(i)[1];
            }
        return GeographicLib.length(x, y);
        }

    /** The points of gpsbabel's reading of a GPX file's tracks: longitude, latitude. */
    private static List<double[]> gpsbabelPoints(File file) throws Exception
        {
        List<String> lines = GeographicLib.run(List.of(), "gpsbabel", "-t", "-i", "gpx", "-f", file.getPath(), "-o", "unicsv", "-F", "-");
        assertTrue(lines.toString(), lines.get(0).startsWith("No,Latitude,Longitude"));
        List<double[]> points = new ArrayList<>();
        for (String line : lines.subList(1, lines.size()))
            {
            String[] fields = line.split(",");
            points.add(new double[] { Double.parseDouble(fields[2]), Double.parseDouble(fields[1]) });
            }
        return points;
        }

    @Test
    public void aTrackRecordedFromFixes() throws Exception
        {
        // Nothing recorded yet: one empty contour in degrees, no length; showing it succeeds.
        assertFalse(gothenburg.tracking());
        try (Geometry empty = gothenburg.track())
            {
            assertEquals(1, empty.contourCount());
            assertTrue(empty.isEmpty());
            assertEquals(Geometry.DEGREES, empty.coordType());
            assertFalse(empty.isClosed());
            }
        assertEquals(0, gothenburg.trackLengthInMeters(), 0);
        assertFalse(gothenburg.displayTrack(true));

        // Two segments, with a fix between them that is not recorded.
        List<double[]> first = fixes(20, 1000);
        List<double[]> second = fixes(8, 3000).subList(0, 6);
        gothenburg.startTracking();
        assertTrue(gothenburg.tracking());
        feed(first);
        gothenburg.endTracking();
        assertFalse(gothenburg.tracking());
        feed(List.of(new double[] { TestFixtures.GYLLENKROOKSGATAN[0], TestFixtures.GYLLENKROOKSGATAN[1], 2000 }));
        gothenburg.startTracking();
        feed(second);
        gothenburg.endTracking();

        double[] engine = TestFixtures.trackValues(gothenburg);
        assertEquals(2, engine[1], 0);
        try (Geometry track = gothenburg.track())
            {
            assertEquals(Geometry.DEGREES, track.coordType());
            assertEquals(2, track.contourCount());
            List<List<double[]>> segments = List.of(first, second);
            int at = 2;
            for (int c = 0; c < 2; c++)
                {
                assertEquals(engine[at++], track.pointCount(c), 0);
                assertEquals(segments.get(c).size(), track.pointCount(c));
                for (int i = 0; i < track.pointCount(c); i++)
                    {
                    PathPoint p = track.point(c, i);
                    assertEquals(Geometry.ON_CURVE, p.type);
                    assertArrayEquals(new double[] { engine[at], engine[at + 1] }, new double[] { p.x, p.y }, 0);
                    assertArrayEquals(new double[] { segments.get(c).get(i)[0], segments.get(c).get(i)[1] }, new double[] { p.x, p.y },
                                      1e-7);
                    at += 3;
                    }
                }
            }

        // Its length is that of its segments, the gap between them left out.
        double length = geodesicLength(first) + geodesicLength(second);
        assertTrue(length > 1000);
        assertEquals(length, gothenburg.trackLengthInMeters(), length * 1e-9);

        // Shown, it is one object of the layer "track" of the in-memory map; hidden, none.
        MapObject[] shown = TestFixtures.findInLayer(gothenburg, "track", 11.9, 57.6, 12.1, 57.8);
        assertNotNull(shown);
        assertEquals(1, shown.length);
        assertEquals(2, shown[0].contourCount());
        shown[0].close();
        assertFalse(gothenburg.displayTrack(false));
        assertNull(TestFixtures.findInLayer(gothenburg, "track", 11.9, 57.6, 12.1, 57.8));

        // As GPX: well-formed, and gpsbabel reads the same points from it; the text is the file's.
        File folder = Files.createTempDirectory("halvorine_track").toFile();
        File file = new File(folder, "track.gpx");
        try
            {
            assertEquals(0, gothenburg.writeTrackAsXml(file.getPath()));
            GeographicLib.run(List.of(), "xmllint", "--noout", file.getPath());
            List<String> count = GeographicLib.run(List.of(), "xmllint", "--xpath", "count(//*[local-name()='trkseg'])", file.getPath());
            assertEquals("2", count.get(0));
            List<double[]> read = gpsbabelPoints(file);
            List<double[]> recorded = new ArrayList<>(first);
            recorded.addAll(second);
            assertEquals(recorded.size(), read.size());
            for (int i = 0; i < read.size(); i++)
                assertArrayEquals("point " + i, new double[] { recorded.get(i)[0], recorded.get(i)[1] }, read.get(i), 1e-6);
            String text = gothenburg.writeTrackAsXmlString();
            assertEquals(new String(Files.readAllBytes(file.toPath()), StandardCharsets.UTF_8), text);
            }
        finally
            {
            file.delete();
            folder.delete();
            }
        assertEquals(15, gothenburg.writeTrackAsXml(null));
        assertNotEquals(0, gothenburg.writeTrackAsXml(new File(folder, "no such folder/track.gpx").getPath()));

        // Deleted, it is one empty contour again.
        gothenburg.deleteTrack();
        try (Geometry track = gothenburg.track())
            {
            assertEquals(1, track.contourCount());
            assertTrue(track.isEmpty());
            }
        assertEquals(0, gothenburg.trackLengthInMeters(), 0);
        }

    @Test
    public void anEngineNeverMade()
        {
        Framework none = new Framework();
        none.startTracking();
        none.endTracking();
        none.deleteTrack();
        assertFalse(none.tracking());
        // Showing the track fails, and says so.
        assertTrue(none.displayTrack(true));
        assertNull(none.track());
        assertEquals(0, none.trackLengthInMeters(), 0);
        assertEquals(15, none.writeTrackAsXml("track.gpx"));
        assertEquals("", none.writeTrackAsXmlString());
        }
    }
