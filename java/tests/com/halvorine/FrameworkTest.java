package com.halvorine;

import static org.junit.Assert.assertArrayEquals;
import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertFalse;
import static org.junit.Assert.assertNotEquals;
import static org.junit.Assert.assertNotNull;
import static org.junit.Assert.assertNull;
import static org.junit.Assert.assertTrue;
import static org.junit.Assert.fail;

import java.awt.image.BufferedImage;
import java.io.File;
import javax.imageio.ImageIO;
import org.junit.Test;

public class FrameworkTest
    {
    /** The world map as the examples draw it: centred on 25 degrees north at 1 : 130,000,000. */
    private static Framework worldView(int width, int height)
        {
        Framework framework = TestWorld.open(width, height);
        assertEquals(0, framework.setViewCenterLatLong(0, 25));
        assertEquals(0, framework.setScaleDenominatorInView(130000000));
        return framework;
        }

    @Test
    public void failedCreationLeavesNoEngineAndReturnsTheCode()
        {
        Framework framework = new Framework();
        framework.frameworkRef = 12345;
        int code = framework.create("/nonexistent/world.sqlite", null, null, null, 64, 64);
        assertNotEquals(0, code);
        assertEquals(0, framework.frameworkRef);

        // No map file at all: creation refuses it as an invalid parameter.
        assertEquals(15, framework.create(null, null, null, null, 64, 64));
        assertEquals(15, framework.createWithParam(null, 0));
        assertEquals(0, framework.frameworkRef);
        try
            {
            new Framework("/nonexistent/world.sqlite", "", null, null, 64, 64);
            fail("made a Framework of a missing map");
            }
        catch (HalvorineException expected)
            {
            assertEquals(code, expected.code);
            }
        }

    @Test
    public void closedFrameworkRefusesRatherThanCrashing()
        {
        Framework framework = TestWorld.open(32, 32);
        framework.close();
        framework.close();
        assertEquals(0, framework.frameworkRef);
        assertEquals(15, framework.getMap(new int[32 * 32]));
        assertEquals(15, framework.loadMap(TestWorld.map(), null));
        assertEquals(15, framework.setViewState(null));
        assertNull(framework.viewState());
        assertNull(framework.copyright());
        assertFalse(framework.hasNotices());
        framework.setCopyrightNotice("gone");
        }

    @Test
    public void worldMapDrawnFromJavaEqualsTheCppDrawing() throws Exception
        {
        BufferedImage cpp = ImageIO.read(new File(TestWorld.folder(), "world_cpp.png"));
        int width = cpp.getWidth();
        int height = cpp.getHeight();
        int[] pixels = new int[width * height];
        try (Framework framework = worldView(width, height))
            {
            assertEquals(0, framework.getMap(pixels));
            }
        int differing = 0;
        int land = 0;
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++)
                {
                int abgr = pixels[y * width + x];
                // Java's image is 0xAARRGGBB; the engine's pixels come as 0xAABBGGRR.
                int argb = (abgr & 0xFF00FF00) | ((abgr & 0xFF) << 16) | ((abgr >>> 16) & 0xFF);
                if (argb != cpp.getRGB(x, y))
                    differing++;
                if (argb != pixels[0])
                    land++;
                }
        assertEquals("pixels that differ from the C++ drawing", 0, differing);
        assertTrue("the map shows something", land > width * height / 10);
        }

    @Test
    public void pixelsStopAtTheEndOfTheArray()
        {
        int[] whole = new int[64 * 48];
        int[] part = new int[100];
        java.util.Arrays.fill(part, 0x12345678);
        try (Framework framework = worldView(64, 48))
            {
            assertEquals(0, framework.getMap(whole));
            assertEquals(0, framework.getMap(part));
            assertEquals(15, framework.getMap(null));
            }
        assertArrayEquals(java.util.Arrays.copyOf(whole, 100), part);
        }

    @Test
    public void tileOfThePyramid()
        {
        int[] tile = new int[256 * 256];
        try (Framework framework = TestWorld.open(64, 64))
            {
            assertEquals(0, framework.getTile(tile, 256, 2, 2, 1));
            // A tile outside the pyramid fails and copies nothing.
            int[] untouched = new int[16];
            assertNotEquals(0, framework.getTile(untouched, 256, 2, 9, 1));
            assertArrayEquals(new int[16], untouched);
            }
        assertNotEquals(tile[0], tile[256 * 128 + 128]);
        }

    @Test
    public void configurationRoundTrips()
        {
        try (Framework framework = TestWorld.open(64, 64))
            {
            NavigatorParam navigator = new NavigatorParam();
            navigator.minimumFixDistance = 7;
            navigator.routeDistanceTolerance = 55;
            navigator.routeTimeTolerance = 12;
            navigator.navigationEnabled = false;
            framework.setNavigatorParam(navigator);
            NavigatorParam read = framework.navigatorParam();
            assertEquals(7, read.minimumFixDistance);
            assertEquals(55, read.routeDistanceTolerance);
            assertEquals(12, read.routeTimeTolerance);
            assertFalse(read.navigationEnabled);
            // Null restores the defaults.
            framework.setNavigatorParam(null);
            read = framework.navigatorParam();
            assertEquals(4, read.minimumFixDistance);
            assertEquals(20, read.routeDistanceTolerance);
            assertEquals(30, read.routeTimeTolerance);
            assertTrue(read.navigationEnabled);

            LocationMatchParam match = new LocationMatchParam();
            match.locationAccuracyInMeters = 12.5;
            match.headingAccuracyInDegrees = 30;
            match.maxRoadDistanceInMeters = 250;
            framework.setLocationMatchParam(match);
            LocationMatchParam readMatch = framework.locationMatchParam();
            assertEquals(12.5, readMatch.locationAccuracyInMeters, 0);
            assertEquals(30, readMatch.headingAccuracyInDegrees, 0);
            assertEquals(250, readMatch.maxRoadDistanceInMeters, 0);
            framework.setLocationMatchParam(null);
            assertEquals(0, framework.locationMatchParam().maxRoadDistanceInMeters, 0);

            framework.setResolutionDpi(300);
            assertEquals(300, framework.resolutionDpi(), 1e-9);
            assertEquals(0, framework.setProviderParam("tile-cache", "off"));
            assertNotEquals(0, framework.configure("/nonexistent/config.xml"));
            assertNotEquals(0, framework.loadFont("/nonexistent/font.ttf"));
            assertEquals(15, framework.loadIcon("/nonexistent/icon.png", "", 0, 0, 0, 0));
            framework.unloadIcon(null);
            }
        }

    @Test
    public void drawingOptionsReturnTheSettingBefore()
        {
        try (Framework framework = TestWorld.open(64, 64))
            {
            boolean draw = framework.draw3DBuildings();
            assertEquals(draw, framework.setDraw3DBuildings(!draw));
            assertEquals(!draw, framework.draw3DBuildings());
            boolean animate = framework.animateTransitions();
            assertEquals(animate, framework.setAnimateTransitions(!animate));
            assertEquals(!animate, framework.animateTransitions());
            boolean fixed = framework.fixedLabels();
            assertEquals(fixed, framework.setFixedLabels(!fixed));
            assertEquals(!fixed, framework.fixedLabels());

            double fps = framework.labelFPS();
            assertEquals(fps, framework.setLabelFPS(100), 0);
            assertEquals(30, framework.labelFPS(), 0);
            assertEquals(30, framework.setLabelFPS(0.25), 0);
            assertEquals(1, framework.labelFPS(), 0);

            double angle = framework.labelUpAngle();
            assertEquals(angle, framework.setLabelUpAngle(90), 1e-9);
            assertEquals(90, framework.labelUpAngle(), 1e-9);

            framework.setTileOverSizeZoomLevels(2);
            assertEquals(2, framework.setTileOverSizeZoomLevels(5));
            assertEquals(2, framework.setTileOverSizeZoomLevels(1));
            boolean clip = framework.clipBackgroundToMapBounds(true);
            assertTrue(framework.clipBackgroundToMapBounds(clip));
            }
        }

    @Test
    public void noticesAndStrings()
        {
        try (Framework framework = TestWorld.open(64, 64))
            {
            assertNotNull(framework.copyright());
            assertFalse(framework.hasNotices());
            // A null position is refused before anything changes.
            assertEquals(15, framework.setLegend(null, null));
            assertEquals(15, framework.setScaleBar(null, null));
            assertEquals(15, framework.setTurnInstructions(null, null, true));
            assertFalse(framework.hasNotices());

            framework.setCopyrightNotice("\u00a9 Stra\u00dfe \u6771\u4eac \ud83d\uddfa");
            assertTrue(framework.hasNotices());
            framework.setCopyrightNotice("");
            assertFalse(framework.hasNotices());

            // Without a turn-instructions panel the text goes nowhere.
            framework.setTurnInstructionText("Turn left");
            assertEquals("", framework.turnInstructionText());
            framework.setTurnInstructionText(null);
            framework.enableLegend(false);
            framework.enableScaleBar(false);
            framework.enableTurnInstructions(false);
            framework.drawNoticesAutomatically(true);
            }
        }

    @Test
    public void colorsAndVersions()
        {
        assertEquals(0, Framework.color(""));
        assertEquals(0, Framework.color(null));
        assertEquals(0xFF0000FF, Framework.color("red"));
        assertEquals(0xFF563412, Framework.color("#123456"));

        String description = Util.description();
        String[] parts = description.split("-");
        assertEquals(parts[0], Util.version());
        assertEquals(parts.length > 1 ? parts[1] : "", Util.build());
        assertTrue(description.startsWith(Util.version()));
        }

    @Test
    public void bitmapHandlesOfZero()
        {
        assertEquals(0, Framework.bitmapWidth(0));
        assertEquals(0, Framework.bitmapHeight(0));
        assertNull(Framework.bitmapData(0));
        Framework.destroyBitmap(0);
        }

    @Test
    public void viewStateRoundTrips()
        {
        try (Framework framework = TestWorld.open(200, 100))
            {
            ViewState state = new ViewState();
            state.widthInPixels = 320;
            state.heightInPixels = 240;
            state.viewCenterDegreesX = 11.5;
            state.viewCenterDegreesY = 48.25;
            state.scaleDenominator = 5000000;
            state.rotationDegrees = 30;
            state.perspective = true;
            state.perspectiveParam.declinationDegrees = 40;
            state.perspectiveParam.fieldOfViewDegrees = 35;
            assertEquals(0, framework.setViewState(state));
            ViewState read = framework.viewState();
            assertEquals(320, read.widthInPixels);
            assertEquals(240, read.heightInPixels);
            assertEquals(11.5, read.viewCenterDegreesX, 1e-6);
            assertEquals(48.25, read.viewCenterDegreesY, 1e-6);
            assertEquals(5000000, read.scaleDenominator, 1);
            assertEquals(30, read.rotationDegrees, 1e-6);
            assertTrue(read.perspective);
            assertEquals(40, read.perspectiveParam.declinationDegrees, 1e-9);
            assertEquals(35, read.perspectiveParam.fieldOfViewDegrees, 1e-9);

            // Null gives the defaults: 256 by 256, no perspective.
            assertEquals(0, framework.setViewState(null));
            read = framework.viewState();
            assertEquals(256, read.widthInPixels);
            assertFalse(read.perspective);
            }
        }
    }
