package com.halvorine;

import static org.junit.Assert.assertArrayEquals;
import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertTrue;
import static org.junit.Assert.fail;

import java.nio.charset.StandardCharsets;
import org.junit.Test;

/** Legends built from Java and drawn on the world map as notices; notice positions. */
public class LegendTest
    {
    private static final int WIDTH = 400;
    private static final int HEIGHT = 300;

    private static Framework world()
        {
        Framework framework = TestWorld.open(WIDTH, HEIGHT);
        assertEquals(0, framework.setViewCenterLatLong(10, 50));
        assertEquals(0, framework.setScaleDenominatorInView(50000000));
        return framework;
        }

    /**
    Draws the map with its notices; notices go into the map's own image only when drawn
    automatically, and moving the view away and back makes sure the image is drawn again.
    */
    private static int[] draw(Framework framework)
        {
        framework.drawNoticesAutomatically(true);
        assertEquals(0, framework.setViewCenterLatLong(10.01, 50));
        assertEquals(0, framework.setViewCenterLatLong(10, 50));
        int[] pixels = new int[WIDTH * HEIGHT];
        assertEquals(0, framework.getMap(pixels));
        return pixels;
        }

    /** The pixels that differ between two drawings inside a rectangle. */
    private static int differing(int[] a, int[] b, int x0, int y0, int x1, int y1)
        {
        int count = 0;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++)
                if (a[y * WIDTH + x] != b[y * WIDTH + x])
                    count++;
        return count;
        }

    @Test
    public void aLegendBuiltInJavaIsDrawnWhereItIsPlaced()
        {
        try (Framework framework = world(); Legend legend = new Legend(framework, 0);
             NoticePosition position = new NoticePosition(NoticePosition.TOP_RIGHT, 40, "mm", 2, "mm", 2, "mm"))
            {
            int[] plain = draw(framework);

            legend.setBackgroundColor(0xFFFFFFFF);
            legend.setBorder(0xFF000000, 1, 2, "pt");
            legend.setTextColor(0xFF000000);
            legend.setFontSize(9, "pt");
            legend.setMarginWidth(2, "mm");
            legend.addTextLine("Countries {scale}");
            legend.addMapObjectLine(MapObject.POLYGON, "boundary/major", 0, "", "Country");
            legend.addScaleLine();
            legend.setMainStyleSheet(null);
            assertEquals(0, framework.setLegend(position, legend));
            int[] withLegend = draw(framework);

            // The legend covers the top right corner and leaves the rest of the map alone, but for
            // names that would have run under it: they give way, and one may find room elsewhere
            // (a name is a few hundred pixels at most).
            int inCorner = differing(plain, withLegend, WIDTH / 2, 0, WIDTH, HEIGHT / 2);
            assertTrue("pixels changed in the corner: " + inCorner, inCorner > 2000);
            int elsewhere = differing(plain, withLegend, 0, 0, WIDTH / 3, HEIGHT) + differing(plain, withLegend, WIDTH / 3, 2 * HEIGHT / 3, WIDTH, HEIGHT);
            assertTrue("pixels changed away from the corner: " + elsewhere, elsewhere < 400);

            // The framework shows a copy: clearing the Java legend changes nothing until it is installed again.
            legend.clear();
            legend.addTextLine("Map");
            assertArrayEquals(withLegend, draw(framework));
            assertEquals(0, framework.setLegend(position, legend));
            int[] smaller = draw(framework);
            int changed = differing(withLegend, smaller, WIDTH / 2, 0, WIDTH, HEIGHT / 2);
            assertTrue(changed > 0);
            assertTrue(differing(plain, smaller, WIDTH / 2, 0, WIDTH, HEIGHT / 2) < inCorner);
            }
        }

    @Test
    public void legendSettingsAndTheTurnInstruction()
        {
        try (Framework framework = world(); Legend legend = new Legend(framework, 0))
            {
            legend.setTurnInstruction("Turn left into Main St");
            assertEquals("Turn left into Main St", legend.turnInstruction());
            legend.setTurnInstruction(null);
            assertEquals("", legend.turnInstruction());
            // A style sheet for the samples: one that does not compile is ignored.
            legend.setMainStyleSheet("<HalvorineStyleSheet><layer name='country' fill='red'/></HalvorineStyleSheet>".getBytes(StandardCharsets.UTF_8));
            legend.setExtraStyleSheet("not a style sheet".getBytes(StandardCharsets.UTF_8));
            legend.setExtraStyleSheet(null);
            legend.setFontFamily(null);
            legend.setFontStyle(1);
            legend.setAlignment(3);
            legend.setPolygonRotation(30);
            legend.setLabelWrapWidth(30, "mm");
            legend.setMinLineHeight(5, null);
            legend.setDiagramColor(0xFF0000FF);
            legend.addHeightProfileLine();
            legend.addMapObjectLine(MapObject.POLYGON, "country", 0, "", "Red country");
            try (NoticePosition position = new NoticePosition(NoticePosition.BOTTOM_LEFT, 30, "mm", 0, null, 0, ""))
                {
                assertEquals(0, framework.setLegend(position, legend));
                assertTrue(framework.hasNotices());
                draw(framework);
                }
            }
        try (Framework framework = world())
            {
            Legend legend = new Legend(framework, 0);
            legend.close();
            legend.close();
            // A legend let go of does nothing.
            legend.addTextLine("gone");
            assertEquals("", legend.turnInstruction());
            }
        try
            {
            new Legend(null, 0);
            fail("a legend without a framework");
            }
        catch (HalvorineException expected)
            {
            assertEquals(Error.GENERAL, expected.code);
            }
        }

    @Test
    public void aScaleBarAtEachAnchor()
        {
        try (Framework framework = world())
            {
            int[] plain = draw(framework);
            int[][] regions = { { 0, 0 }, { 1, 0 }, { 0, 1 }, { 1, 1 } };
            for (int anchor = NoticePosition.TOP_LEFT; anchor <= NoticePosition.BOTTOM_RIGHT; anchor++)
                try (Framework other = world(); NoticePosition position = new NoticePosition(anchor, 30, "mm", 3, "mm", 3, "mm"))
                    {
                    assertEquals(0, other.setScaleBar(position, null));
                    int[] drawn = draw(other);
                    int x0 = regions[anchor][0] * WIDTH / 2;
                    int y0 = regions[anchor][1] * HEIGHT / 2;
                    assertTrue("anchor " + anchor, differing(plain, drawn, x0, y0, x0 + WIDTH / 2, y0 + HEIGHT / 2) > 0);
                    int ox = (1 - regions[anchor][0]) * WIDTH / 2;
                    int oy = (1 - regions[anchor][1]) * HEIGHT / 2;
                    assertEquals("anchor " + anchor, 0, differing(plain, drawn, ox, oy, ox + WIDTH / 2, oy + HEIGHT / 2));
                    }
            }
        }
    }
