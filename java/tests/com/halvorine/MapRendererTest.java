package com.halvorine;

import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertNotEquals;
import static org.junit.Assert.assertTrue;

import org.junit.Test;

public class MapRendererTest
    {
    /** Whether each of the pixel's colour channels is within the tolerance of the colour's (both 0xRRGGBB). */
    private static boolean near(int argb, int rgb, int tolerance)
        {
        for (int shift = 0; shift <= 16; shift += 8)
            if (Math.abs(((argb >> shift) & 0xFF) - ((rgb >> shift) & 0xFF)) > tolerance)
                return false;
        return true;
        }

    /**
    The world map drawn on the GPU path from Java, on a headless context current on this thread:
    frames until the countries' borders (#a3998b) and the dark label text (#6b5d52, #2b2b2b) have
    reached the surface, as the server's threads prepare the tiles and labels.
    */
    @Test
    public void worldMapReachesTheSurface() throws InterruptedException
        {
        final int width = 256;
        final int height = 192;
        try (Framework framework = TestWorld.open(width, height))
            {
            assertEquals(0, framework.setViewCenterLatLong(10, 50));
            assertEquals(0, framework.setScaleDenominatorInView(20000000));
            long context = GlContext.create(width, height);
            assertNotEquals("no headless OpenGL ES context", 0, context);
            try
                {
                long server = MapRenderer.createVectorTileServer(framework.frameworkRef);
                assertNotEquals(0, server);
                int borders = 0;
                int labels = 0;
                long deadline = System.nanoTime() + 20_000_000_000L;
                try
                    {
                    while (System.nanoTime() < deadline)
                        {
                        MapRenderer.draw(server);
                        int[] pixels = GlContext.pixels(context);
                        borders = 0;
                        labels = 0;
                        for (int pixel : pixels)
                            {
                            if (near(pixel, 0xa3998b, 12))
                                borders++;
                            if (near(pixel, 0x6b5d52, 24) || near(pixel, 0x2b2b2b, 24))
                                labels++;
                            }
                        if (borders > 300 && labels > 100)
                            break;
                        Thread.sleep(50);
                        }
                    }
                finally
                    {
                    MapRenderer.destroyVectorTileServer(server);
                    }
                assertTrue("border pixels: " + borders, borders > 300);
                assertTrue("label pixels: " + labels, labels > 100);
                }
            finally
                {
                GlContext.destroy(context);
                }
            }
        }

    @Test
    public void zeroAddressesDoNothing()
        {
        assertEquals(0, MapRenderer.createVectorTileServer(0));
        MapRenderer.draw(0);
        MapRenderer.destroyVectorTileServer(0);
        }
    }
