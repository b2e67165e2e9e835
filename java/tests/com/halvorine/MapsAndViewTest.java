package com.halvorine;

import static org.junit.Assert.assertArrayEquals;
import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertFalse;
import static org.junit.Assert.assertNotEquals;
import static org.junit.Assert.assertNotNull;
import static org.junit.Assert.assertNull;
import static org.junit.Assert.assertTrue;

import java.awt.image.BufferedImage;
import java.io.File;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.Arrays;
import java.util.List;
import java.util.function.ToIntFunction;
import javax.imageio.ImageIO;
import org.junit.Rule;
import org.junit.Test;
import org.junit.rules.TemporaryFolder;

/** Maps, style sheets, layers, the view and its perspective through the binding, on the world map and Gothenburg's roads. */
public class MapsAndViewTest
    {
    /** Colours of the world map's style sheet as the engine's pixels give them (0xAABBGGRR). */
    private static final int SEA = 0xFFE3CBA6;
    private static final int LAND = 0xFFE6EFF2;
    private static final int PLACE_DOT = 0xFF2A35B8;

    @Rule
    public TemporaryFolder temporary = new TemporaryFolder();

    private static Framework worldView(int width, int height)
        {
        Framework framework = TestWorld.open(width, height);
        assertEquals(0, framework.setViewCenterLatLong(0, 25));
        assertEquals(0, framework.setScaleDenominatorInView(130000000));
        return framework;
        }

    private static int[] draw(Framework framework)
        {
        ViewState view = framework.viewState();
        int[] pixels = new int[view.widthInPixels * view.heightInPixels];
        assertEquals(0, framework.getMap(pixels));
        return pixels;
        }

    private static int count(int[] pixels, int color)
        {
        int n = 0;
        for (int pixel : pixels)
            if (pixel == color)
                n++;
        return n;
        }

    private static double[] view(Framework framework, int coordType)
        {
        double[] values = new double[6];
        framework.getViewDimensions(values, coordType);
        return values;
        }

    @Test
    public void movesFromJavaDrawAsTheCppInterfaceDraws()
        {
        int width = 400;
        int height = 250;
        int[] cpp = TestFixtures.worldMovedInCpp(TestWorld.map(), TestWorld.style(), width, height);
        assertNotNull(cpp);
        try (Framework framework = worldView(width, height))
            {
            assertEquals(0, framework.zoom(2.5));
            framework.pan(60, -35);
            assertEquals(0, framework.rotate(20));
            int[] first = draw(framework);
            assertArrayEquals(Arrays.copyOfRange(cpp, 0, width * height), first);

            assertEquals(0, framework.panFromTo(100, 80, Geometry.DISPLAY, 300, 200, Geometry.DISPLAY));
            assertEquals(0, framework.setRotationAt(45, 10, 45, Geometry.DEGREES));
            assertEquals(45, framework.rotation(), 1e-9);
            int[] second = draw(framework);
            assertArrayEquals(Arrays.copyOfRange(cpp, width * height, 2 * width * height), second);
            assertFalse(Arrays.equals(first, second));
            assertTrue("the map shows land", count(second, LAND) > width * height / 20);
            }
        }

    @Test
    public void styleSheetsFromFilesAndBytes() throws Exception
        {
        byte[] world = Files.readAllBytes(Paths.get(TestWorld.style()));
        byte[] red = "<HalvorineStyleSheet background='red' border='red'/>".getBytes(StandardCharsets.UTF_8);
        try (Framework byFile = worldView(200, 120); Framework byBytes = worldView(200, 120))
            {
            int[] expected = draw(byFile);
            assertEquals(0, byBytes.setStyleSheet(null, red, 0));
            assertEquals(200 * 120, count(draw(byBytes), 0xFF0000FF));
            assertEquals(0, byBytes.setStyleSheet(null, world, 0));
            assertArrayEquals(expected, draw(byBytes));
            // A sheet given as text cannot be read again from a file.
            assertEquals(7, byBytes.reloadStyleSheet(0));

            // A file name wins over bytes given with it.
            assertEquals(0, byBytes.setStyleSheet(null, red, 0));
            assertEquals(0, byBytes.setStyleSheet(TestWorld.style(), red, 0));
            assertArrayEquals(expected, draw(byBytes));
            assertEquals(0, byBytes.reloadStyleSheet(0));

            // Nothing to read, or text that is not a sheet: a code, and the picture stays.
            assertEquals(15, byBytes.setStyleSheet(null, null, 0));
            assertEquals(15, byBytes.appendStyleSheet(null, null));
            assertNotEquals(0, byBytes.setStyleSheet(null, "<HalvorineStyleSheet".getBytes(StandardCharsets.UTF_8), 0));
            assertNotEquals(0, byBytes.setStyleSheet(null, new byte[0], 0));
            assertNotEquals(0, byBytes.setStyleSheet(temporary.getRoot() + "/missing.xml", world, 0));
            assertEquals(15, byBytes.setStyleSheet(null, world, 5));
            assertArrayEquals(expected, draw(byBytes));

            // An appended sheet draws over the first until it is deleted; the first cannot be.
            byte[] redLand = "<HalvorineStyleSheet><layer name='boundary/major'><shape fill='red'/></layer></HalvorineStyleSheet>"
                .getBytes(StandardCharsets.UTF_8);
            assertEquals(0, byBytes.appendStyleSheet(null, redLand));
            assertTrue(count(draw(byBytes), 0xFF0000FF) > 0);
            assertEquals(0, byBytes.deleteStyleSheet(1));
            assertArrayEquals(expected, draw(byBytes));
            assertEquals(15, byBytes.deleteStyleSheet(1));
            assertEquals(15, byBytes.deleteStyleSheet(0));
            assertEquals(0, byBytes.appendStyleSheet(TestWorld.style(), null));
            assertEquals(0, byBytes.reloadStyleSheet(1));
            assertEquals(15, byBytes.reloadStyleSheet(2));
            }
        }

    @Test
    public void layersSwitchedOffVanishFromTheDrawing()
        {
        try (Framework framework = worldView(400, 250))
            {
            assertTrue(Arrays.asList(framework.layerNames()).containsAll(List.of("boundary/major", "place/major")));
            int[] all = draw(framework);
            assertTrue(count(all, PLACE_DOT) > 0);
            assertTrue(count(all, LAND) > 0);

            framework.enableLayer("place/major", false);
            int[] noPlaces = draw(framework);
            assertEquals(0, count(noPlaces, PLACE_DOT));
            assertTrue(count(noPlaces, LAND) > 0);
            framework.enableLayer("boundary/major", false);
            assertEquals(400 * 250, count(draw(framework), SEA));

            framework.enableLayer("boundary/major", true);
            framework.enableLayer("place/major", true);
            framework.enableLayer(null, false);
            assertArrayEquals(all, draw(framework));
            }
        }

    @Test
    public void writableMapsSaveReadAndUnload() throws Exception
        {
        try (Framework framework = worldView(200, 120))
            {
            int memory = framework.memoryMapHandle();
            assertEquals(0x10000, framework.mainMapHandle());
            assertEquals(0x10001, memory);
            assertEquals(2, framework.mapCount());
            assertTrue(framework.mapIsEmpty(memory));
            assertFalse(framework.mapIsEmpty(framework.mainMapHandle()));
            assertTrue(TestFixtures.insertObject(framework, "pin", new double[] { 10, 50, 10.5, 50.5 }, false, "Pin") > 0);
            assertTrue(TestFixtures.insertObject(framework, "area", new double[] { 11, 50, 12, 50, 12, 51 }, true, "Area") > 0);
            assertFalse(framework.mapIsEmpty(memory));

            byte[] bytes = framework.saveMap(memory, null);
            assertNotNull(bytes);
            assertEquals(0, framework.lastError());
            FindParam areaOnly = new FindParam();
            areaOnly.layers = "area";
            byte[] areaBytes = framework.saveMap(memory, areaOnly);
            assertTrue(areaBytes.length > 0 && areaBytes.length < bytes.length);

            // Into a new writable map: empty arrays read nothing, the bytes read back both objects.
            assertEquals(0, framework.createWritableMap(Framework.WRITABLE_MAP_MEMORY));
            int copy = framework.lastMapHandle();
            assertEquals(3, framework.mapCount());
            assertEquals(0, framework.readMap(copy, new byte[0]));
            assertTrue(framework.mapIsEmpty(copy));
            assertEquals(15, framework.readMap(copy, (byte[]) null));
            assertEquals(0, framework.readMap(copy, bytes));
            assertFalse(framework.mapIsEmpty(copy));
            assertArrayEquals(bytes, framework.saveMap(copy, null));

            // A map file of the serialised form, read into another writable map.
            String file = temporary.newFile("objects.hvms").getPath();
            assertEquals(0, framework.saveMap(memory, file, Framework.FILE_TYPE_HVMS));
            assertEquals(0, framework.createWritableMap(Framework.WRITABLE_MAP_MEMORY));
            int fromFile = framework.lastMapHandle();
            assertEquals(0, framework.readMap(fromFile, file, Framework.FILE_TYPE_HVMS));
            assertArrayEquals(bytes, framework.saveMap(fromFile, null));

            assertEquals(0, framework.enableMap(copy, false));
            assertEquals(0, framework.enableMap(copy, true));
            assertEquals(0, framework.unloadMap(fromFile));
            assertEquals(3, framework.mapCount());
            assertNull(framework.saveMap(fromFile, null));

            // Handles that no map has, and maps that cannot be changed.
            assertNull(framework.saveMap(0x7777, null));
            assertEquals(15, framework.lastError());
            assertEquals(15, framework.enableMap(0x7777, true));
            assertNotEquals(0, framework.unloadMap(fromFile));
            assertNotEquals(0, framework.unloadMap(framework.mainMapHandle()));
            assertNotEquals(0, framework.readMap(framework.mainMapHandle(), bytes));
            assertTrue(framework.mapIsEmpty(0x7777));
            assertNotEquals(0, framework.createWritableMap(7));
            // No file name is no file.
            assertNotEquals(0, framework.saveMap(memory, null, Framework.FILE_TYPE_HVMS));
            assertNotEquals(0, framework.readMap(copy, (String) null, Framework.FILE_TYPE_HVMS));
            assertNotEquals(0, framework.writeMapImage(null, Framework.FILE_TYPE_PNG, false));
            assertEquals(0, framework.createWritableMap(Framework.WRITABLE_MAP_SQLITE));
            assertEquals(4, framework.mapCount());
            }
        }

    @Test
    public void mapImageIsThePictureAsPng() throws Exception
        {
        File png = new File(temporary.getRoot(), "map.png");
        File palette = new File(temporary.getRoot(), "palette.png");
        try (Framework framework = worldView(320, 200))
            {
            int[] pixels = draw(framework);
            assertEquals(0, framework.writeMapImage(png.getPath(), Framework.FILE_TYPE_PNG, false));
            BufferedImage image = ImageIO.read(png);
            assertEquals(320, image.getWidth());
            assertEquals(200, image.getHeight());
            for (int y = 0; y < 200; y++)
                for (int x = 0; x < 320; x++)
                    {
                    int abgr = pixels[y * 320 + x];
                    int argb = (abgr & 0xFF00FF00) | ((abgr & 0xFF) << 16) | ((abgr >>> 16) & 0xFF);
                    assertEquals("pixel " + x + ", " + y, argb, image.getRGB(x, y));
                    }

            assertEquals(0, framework.writeMapImage(palette.getPath(), Framework.FILE_TYPE_PNG, true));
            BufferedImage reduced = ImageIO.read(palette);
            assertEquals(320, reduced.getWidth());
            assertEquals(200, reduced.getHeight());

            File other = new File(temporary.getRoot(), "map.sqlite");
            assertEquals(7, framework.writeMapImage(other.getPath(), Framework.FILE_TYPE_SQLITE, false));
            assertFalse(other.exists());
            assertNotEquals(0, framework.writeMapImage(temporary.getRoot() + "/no/such/folder/map.png", Framework.FILE_TYPE_PNG, false));
            }
        }

    @Test
    public void metadataOfGothenburgsRoads() throws Exception
        {
        try (Framework framework = TestFixtures.gothenburg())
            {
            assertEquals("Gothenburg", framework.dataSetName());
            MapMetaData data = framework.mapMetaData(0);
            assertNotNull(data);
            assertEquals("Gothenburg", data.dataSetName);
            assertEquals("OpenStreetMap contributors, ODbL", data.copyright);
            assertEquals(framework.projectionAsProj4Param(), data.projectionParameters);
            assertEquals(8, data.pointFormat);
            assertNotEquals(0xFFFF, data.routeTableType);
            // The main map's layers are all the layers there are: the in-memory map has none.
            String[] layers = data.layers.clone();
            String[] all = framework.layerNames();
            Arrays.sort(layers);
            Arrays.sort(all);
            assertArrayEquals(all, layers);
            assertTrue(Arrays.stream(layers).anyMatch(name -> name.startsWith("road/")));

            Rect map = data.extentInMapCoords;
            assertTrue(map.minX < map.maxX && map.minY < map.maxY);
            // Whole map units, as the engine keeps them.
            assertEquals(Math.rint(map.minX), map.minX, 0);

            // Positions, not handles: the in-memory map has no metadata, and there is no third map.
            assertNull(framework.mapMetaData(1));
            assertNull(framework.mapMetaData(framework.mapCount()));
            assertNull(framework.mapMetaData(-1));
            }
        }

    @Test
    public void namesBeyondAsciiReachJavaWhole() throws Exception
        {
        String path = new File(temporary.getRoot(), "names.hvm").getPath();
        String dataSet = "G\u00f6teborg \u6771\u4eac";
        String layer = "Stra\u00dfe/\ud83d\uddfa caf\u00e9";
        TestFixtures.writeNamedMap(path, dataSet, layer);
        try (Framework framework = new Framework(path, null, null, null, 64, 64))
            {
            assertEquals(dataSet, framework.dataSetName());
            MapMetaData data = framework.mapMetaData(0);
            assertEquals(dataSet, data.dataSetName);
            assertArrayEquals(new String[] { layer }, data.layers);
            assertArrayEquals(new String[] { layer }, framework.layerNames());
            // The extent in degrees as the file gives it (the fixture writes these).
            assertEquals(-1.5, data.extentInDegrees.minX, 1e-6);
            assertEquals(50.25, data.extentInDegrees.minY, 1e-6);
            assertEquals(2.75, data.extentInDegrees.maxX, 1e-6);
            assertEquals(52.5, data.extentInDegrees.maxY, 1e-6);
            assertEquals(0xFFFF, data.routeTableType);
            }
        }

    @Test
    public void viewArraysTakeWhatFits()
        {
        try (Framework framework = worldView(400, 250))
            {
            double[] display = view(framework, Geometry.DISPLAY);
            assertArrayEquals(new double[] { 200, 125, 0, 0, 400, 250 }, display, 1e-6);

            // Four elements get the centre and the minima; eight leave the last two alone.
            double[] four = new double[4];
            framework.getViewDimensions(four, Geometry.DISPLAY);
            assertArrayEquals(Arrays.copyOf(display, 4), four, 1e-6);
            double[] eight = { 9, 9, 9, 9, 9, 9, -1, -2 };
            framework.getViewDimensions(eight, Geometry.DISPLAY);
            assertArrayEquals(new double[] { 200, 125, 0, 0, 400, 250, -1, -2 }, eight, 1e-6);
            framework.getViewDimensions(null, Geometry.DISPLAY);
            framework.getMapExtent(null, Geometry.DEGREES);

            double[] degrees = view(framework, Geometry.DEGREES);
            assertEquals(0, degrees[0], 1e-6);
            assertEquals((degrees[3] + degrees[5]) / 2, degrees[1], 1e-9);
            assertTrue(degrees[3] < 25 && 25 < degrees[5]);

            // The world map reaches from -180 to 180 and from -85.05 to 83.65 degrees (tools/make_world_map.py).
            double[] extent = new double[6];
            framework.getMapExtent(extent, Geometry.DEGREES);
            assertEquals(0, extent[0], 1e-6);
            assertEquals(-180, extent[2], 0.01);
            assertEquals(-85.05, extent[3], 0.01);
            assertEquals(180, extent[4], 0.01);
            assertEquals(83.65, extent[5], 0.01);

            }
        }

    @Test
    public void viewIsScaledRotatedAndFitted() throws Exception
        {
        try (Framework framework = worldView(400, 250))
            {
            assertEquals(0, framework.setScale(20000000));
            assertEquals(20000000, framework.scale());
            int inView = framework.scaleDenominatorInView();
            assertEquals(0, framework.zoom(2));
            assertEquals(10000000, framework.scale());
            assertEquals(inView / 2.0, framework.scaleDenominatorInView(), 1);
            assertEquals(1000, framework.pixelsToMeters(framework.metersToPixels(1000)), 1e-6);
            assertEquals(framework.scale() * 0.0254 / framework.resolutionDpi() * 100, framework.pixelsToMeters(100), 1e-3);

            assertEquals(0, framework.rotate(30));
            assertEquals(0, framework.rotate(-40));
            assertEquals(350, framework.rotation(), 1e-9);
            assertEquals(0, framework.setRotation(10));
            assertEquals(0, framework.rotateAndZoom(20, 2, 200, 125, Geometry.DISPLAY));
            assertEquals(30, framework.rotation(), 1e-9);
            assertEquals(5000000, framework.scale());
            assertEquals(0, framework.setRotation(0));

            // Panning moves the map point at the centre by minus the pixels given; the opposite pan brings it back.
            double[] before = view(framework, Geometry.DISPLAY);
            double[] centre = view(framework, Geometry.MAP);
            framework.pan(120, -30);
            assertArrayEquals(before, view(framework, Geometry.DISPLAY), 1e-9);
            double[] moved = view(framework, Geometry.MAP);
            double mapUnitsPerPixel = (centre[4] - centre[2]) / 400;
            assertEquals(centre[0] + 120 * mapUnitsPerPixel, moved[0], 1e-6 * mapUnitsPerPixel * 400);
            assertEquals(centre[1] + 30 * mapUnitsPerPixel, moved[1], 1e-6 * mapUnitsPerPixel * 400);
            before = view(framework, Geometry.DEGREES);
            framework.pan(120, 0);
            assertTrue(view(framework, Geometry.DEGREES)[0] > before[0]);
            framework.pan(-120, 0);
            assertArrayEquals(before, view(framework, Geometry.DEGREES), 1e-6);

            // A rectangle is shown whole, at no larger scale than asked.
            assertEquals(0, framework.setViewRect(5, 45, 15, 55, Geometry.DEGREES, 10, 0));
            double[] rect = view(framework, Geometry.DEGREES);
            assertTrue(rect[2] <= 5 && rect[3] <= 45 && rect[4] >= 15 && rect[5] >= 55);
            assertEquals(10, rect[0], 0.01);
            assertEquals(0, framework.setViewRect(9.99, 49.99, 10.01, 50.01, Geometry.DEGREES, 0, 1000000));
            assertTrue(framework.scale() >= 1000000);

            // Distances on the ellipsoid, as GeographicLib gives them.
            assertEquals(GeographicLib.inverse(5, 45, 15, 55)[1], framework.distanceInMeters(5, 45, 15, 55, Geometry.DEGREES), 0.01);
            assertEquals(0, framework.setViewToWholeMap());
            double[] whole = view(framework, Geometry.DEGREES);
            assertTrue(whole[4] - whole[2] > 300);
            // No route to show: nothing changes.
            assertEquals(0, framework.setViewToRoute(10, 0));
            assertArrayEquals(whole, view(framework, Geometry.DEGREES), 1e-9);
            }
        }

    @Test
    public void viewFitsObjectsAndGeometriesAndKeepsItsLimits()
        {
        try (Framework framework = worldView(400, 250))
            {
            MapObject[] places = TestFixtures.findInLayer(framework, "place/major", 0, 40, 20, 60);
            assertTrue(places.length > 2);
            MapObject place = places[0];
            assertEquals(0, framework.setViewObject(place, 0, 1000000));
            double[] one = view(framework, Geometry.MAP);
            Rect bounds = boundsOf(place);
            assertEquals((bounds.minX + bounds.maxX) / 2, one[0], 1);
            assertEquals((bounds.minY + bounds.maxY) / 2, one[1], 1);

            // Null elements, and objects already freed, are left out.
            MapObject freed = TestFixtures.findInLayer(framework, "place/major", 0, 40, 20, 60)[0];
            freed.close();
            MapObject[] some = { null, places[1], freed, places[2] };
            assertEquals(0, framework.setViewObjects(some, 5, 0));
            double[] two = view(framework, Geometry.MAP);
            for (MapObject shown : new MapObject[] { places[1], places[2] })
                {
                Rect r = boundsOf(shown);
                assertTrue(two[2] <= r.minX && two[3] <= r.minY && two[4] >= r.maxX && two[5] >= r.maxY);
                }
            assertEquals(0, framework.setViewObjects(new MapObject[] { null, freed }, 5, 0));
            assertArrayEquals(two, view(framework, Geometry.MAP), 1e-6);
            assertEquals(15, framework.setViewObjects(null, 5, 0));
            assertEquals(15, framework.setViewObject(null, 5, 0));
            assertEquals(15, framework.setViewObject(freed, 5, 0));

            try (Geometry area = new Geometry(false, rect(-10, 35, 30, 60)))
                {
                assertEquals(0, framework.setViewGeometry(area, 0, 0));
                double[] shown = view(framework, Geometry.DEGREES);
                assertTrue(shown[2] <= -10 && shown[4] >= 30);

                // The view keeps within the scale limits and its centre within the area.
                assertEquals(0, framework.setViewLimits(1000000, 50000000, area));
                assertEquals(0, framework.setScale(500000000));
                assertEquals(50000000, framework.scale());
                assertEquals(0, framework.setViewCenterLatLong(100, -40));
                double[] held = view(framework, Geometry.DEGREES);
                assertTrue(held[0] <= 30 && held[1] >= 35);
                }
            Geometry closed = new Geometry(false, rect(0, 0, 1, 1));
            closed.close();
            assertEquals(15, framework.setViewGeometry(closed, 0, 0));
            assertEquals(15, framework.setViewGeometry(null, 0, 0));
            assertEquals(15, framework.setViewLimits(1, 2, closed));
            assertEquals(0, framework.setViewLimits(0, 1e9, null));
            assertEquals(0, framework.setScale(200000000));
            assertEquals(200000000, framework.scale());
            for (MapObject p : places)
                p.close();
            }
        }

    private static Rect boundsOf(MapObject object)
        {
        Rect bounds = new Rect();
        assertEquals(0, object.bounds(bounds));
        return bounds;
        }

    private static Rect rect(double minX, double minY, double maxX, double maxY)
        {
        Rect r = new Rect();
        r.minX = minX;
        r.minY = minY;
        r.maxX = maxX;
        r.maxY = maxY;
        return r;
        }

    @Test
    public void perspectiveAndItsCamera()
        {
        try (Framework framework = worldView(400, 250))
            {
            int[] flat = draw(framework);
            assertFalse(framework.perspective());
            framework.setPerspective(true);
            assertTrue(framework.perspective());
            PerspectiveParam camera = new PerspectiveParam();
            camera.declinationDegrees = 45;
            camera.fieldOfViewDegrees = 30;
            camera.heightMeters = 2000000;
            framework.setPerspectiveParam(camera);
            PerspectiveParam read = framework.perspectiveParam();
            assertEquals(45, read.declinationDegrees, 1e-9);
            assertEquals(30, read.fieldOfViewDegrees, 1e-9);
            assertEquals(2000000, read.heightMeters, 1e-6);
            assertTrue(read.autoPosition);
            assertFalse(Arrays.equals(flat, draw(framework)));

            framework.setPerspectiveParam(null);
            read = framework.perspectiveParam();
            assertEquals(30, read.declinationDegrees, 0);
            assertEquals(22.5, read.fieldOfViewDegrees, 0);
            assertEquals(0, read.heightMeters, 0);
            framework.setPerspective(false);
            assertArrayEquals(flat, draw(framework));
            }
        }

    @Test
    public void xmlFormsReadBackAndBadTextChangesNothing()
        {
        PerspectiveParam camera = new PerspectiveParam();
        camera.positionX = 11.9745;
        camera.positionY = 57.701;
        camera.autoPosition = false;
        camera.heightMeters = 1234.5;
        camera.azimuthDegrees = 271.25;
        camera.autoAzimuth = false;
        camera.declinationDegrees = 0.1 + 0.2;
        camera.rotationDegrees = -3;
        camera.fieldOfViewDegrees = 40;
        String xml = camera.toXml();
        assertTrue(xml, xml.startsWith("<HalvorinePerspectiveParam"));
        PerspectiveParam back = new PerspectiveParam();
        assertEquals(0, back.readFromXml(xml));
        assertEquals(xml, back.toXml());
        assertEquals(0.1 + 0.2, back.declinationDegrees, 0);
        assertFalse(back.autoAzimuth);

        ViewState state = new ViewState();
        state.widthInPixels = 640;
        state.heightInPixels = 480;
        state.viewCenterDegreesX = -0.1275;
        state.viewCenterDegreesY = 51.5072;
        state.scaleDenominator = 25000;
        state.rotationDegrees = 12.5;
        state.perspective = true;
        state.perspectiveParam = back;
        String stateXml = state.toXml();
        ViewState stateBack = new ViewState();
        assertEquals(0, stateBack.readFromXml(stateXml));
        assertEquals(stateXml, stateBack.toXml());
        assertEquals(640, stateBack.widthInPixels);
        assertEquals(51.5072, stateBack.viewCenterDegreesY, 0);
        assertEquals(271.25, stateBack.perspectiveParam.azimuthDegrees, 0);

        // Bad text: the reader's code, and the object as it was.
        ViewState untouched = new ViewState();
        String defaults = untouched.toXml();
        for (String bad : new String[] { "<HalvorineViewState", "not xml", "", null, xml,
                                         stateXml.replace("width_in_pixels='640'", "width_in_pixels='0'") })
            {
            int code = untouched.readFromXml(bad);
            assertNotEquals(bad, 0, code);
            assertEquals(defaults, untouched.toXml());
            }
        assertEquals(10, untouched.readFromXml("<HalvorineViewState"));
        assertEquals(15, untouched.readFromXml(stateXml.replace("width_in_pixels='640'", "width_in_pixels='0'")));
        PerspectiveParam unchanged = new PerspectiveParam();
        assertEquals(10, unchanged.readFromXml(stateXml.substring(0, 20)));
        assertEquals(new PerspectiveParam().toXml(), unchanged.toXml());

        // A view state without a camera object still reads; the camera is skipped.
        ViewState bare = new ViewState();
        bare.perspectiveParam = null;
        assertEquals(0, bare.readFromXml(stateXml));
        assertEquals(640, bare.widthInPixels);
        assertNull(bare.perspectiveParam);
        }

    @Test
    public void tileSetsRoundTheirRectangles() throws Exception
        {
        try (TileParam param = new TileParam())
            {
            param.addTileSet("t/{}/{}/{}.hvm", rect(0.5, 1.5, -0.5, 2.49), 3, 4, 5);
            param.addTileSet("no rectangle", null, 1, 1, 1);
            param.addTileSet(null, rect(2.5, -2.5, 1e12, -0.49), 0, 0, 21);
            assertEquals("t/{}/{}/{}.hvm 1 2 -1 2 3 4 5\n 3 -3 2147483647 0 0 0 21\n", TestFixtures.tileSets(param));
            }
        TileParam closed = new TileParam();
        closed.close();
        closed.addTileSet("x", rect(0, 0, 0, 0), 0, 0, 0);
        closed.close();
        try (Framework framework = worldView(64, 64))
            {
            assertEquals(15, framework.loadMapsAutomatically(closed));
            assertEquals(15, framework.loadMapsAutomatically(null));
            }
        }

    @Test
    public void tiledMapFilesAreLoadedForTheView() throws Exception
        {
        // One tile at zoom 0, the whole world: a copy of the world map.
        Path folder = temporary.newFolder("tiles").toPath();
        Files.copy(Paths.get(TestWorld.map()), folder.resolve("0-0-0.sqlite"));
        try (Framework framework = worldView(200, 120))
            {
            try (TileParam param = new TileParam())
                {
                param.addTileSet(folder + "/{}-{}-{}.sqlite", rect(0, 0, 0, 0), 0, 0, 21);
                assertEquals(0, framework.loadMapsAutomatically(param));
                }
            // The loader keeps its own copy of the sets; the files come on its thread.
            long end = System.currentTimeMillis() + 10000;
            while (framework.mapCount() < 3 && System.currentTimeMillis() < end)
                {
                draw(framework);
                Thread.sleep(20);
                }
            assertEquals(3, framework.mapCount());
            framework.cancelAutomaticMapLoading();
            framework.cancelAutomaticMapLoading();
            draw(framework);
            assertEquals(3, framework.mapCount());
            }
        }

    @Test
    public void loadWithoutHandlerIgnoresThePolicy() throws Exception
        {
        String roads = TestFixtures.gothenburgMap();
        try (Framework framework = worldView(64, 64))
            {
            // No handler: the map is loaded with the default policy, whatever is asked.
            assertEquals(0, framework.loadMapHelper(null, roads, null, 99));
            assertEquals(3, framework.mapCount());
            assertEquals(73, framework.loadMapHelper(null, roads, "", 3));
            assertNotEquals(0, framework.loadMap(temporary.getRoot() + "/missing.hvm", null));
            assertNotEquals(0, framework.loadMap(null, null));
            assertEquals(3, framework.mapCount());
            int handle = framework.lastMapHandle();
            assertEquals("Gothenburg", framework.mapMetaData(2).dataSetName);
            assertEquals(0, framework.unloadMap(handle));
            assertEquals(2, framework.mapCount());
            }
        }

    /** Natives of a closed Framework, each with what it gives without an engine. */
    @Test
    public void closedFrameworkAndFreedPeersNeverCrash()
        {
        Framework framework = TestWorld.open(32, 32);
        framework.close();
        TileParam tiles = new TileParam();
        List<ToIntFunction<Framework>> codes = List.of(
            f -> f.loadMapsAutomatically(tiles), f -> f.createWritableMap(0), f -> f.saveMap(0x10001, "x", 4),
            f -> f.readMap(0x10001, "x", 4), f -> f.readMap(0x10001, new byte[1]), f -> f.writeMapImage("x.png", 0, false),
            f -> f.unloadMap(0x10001), f -> f.enableMap(0x10001, true), f -> f.setStyleSheet("x", null, 0),
            f -> f.appendStyleSheet(null, new byte[1]), f -> f.reloadStyleSheet(0), f -> f.deleteStyleSheet(1), f -> f.resize(10, 10),
            f -> f.setScale(1000), f -> f.setScaleDenominatorInView(1000), f -> f.zoom(2), f -> f.rotate(1), f -> f.setRotation(1),
            f -> f.setRotationAt(1, 0, 0, 0), f -> f.rotateAndZoom(1, 2, 0, 0, 0), f -> f.panFromTo(0, 0, 1, 1, 1, 1),
            f -> f.setViewCenterLatLong(0, 0), f -> f.setViewRect(0, 0, 1, 1, 0, 0, 0), f -> f.setViewObjects(new MapObject[0], 0, 0),
            f -> f.setViewToRoute(0, 0), f -> f.setViewToWholeMap(), f -> f.setViewLimits(0, 1, null), f -> f.setViewState(null));
        for (int i = 0; i < codes.size(); i++)
            assertEquals("native " + i, 15, codes.get(i).applyAsInt(framework));
        assertNull(framework.saveMap(0x10001, null));
        assertEquals(15, framework.lastError());
        assertTrue(framework.mapIsEmpty(0x10001));
        assertEquals(0, framework.mapCount());
        assertEquals(0, framework.lastMapHandle());
        assertNull(framework.mapMetaData(0));
        assertNull(framework.dataSetName());
        assertNull(framework.projectionAsProj4Param());
        assertNull(framework.layerNames());
        assertEquals(0, framework.scale());
        assertTrue(Double.isNaN(framework.distanceInMeters(0, 0, 1, 1, 0)));
        assertNull(framework.perspectiveParam());
        assertFalse(framework.perspective());
        double[] values = { 1, 2, 3, 4, 5, 6 };
        framework.getViewDimensions(values, 0);
        framework.getMapExtent(values, 0);
        assertArrayEquals(new double[] { 1, 2, 3, 4, 5, 6 }, values, 0);
        framework.cancelAutomaticMapLoading();
        framework.enableLayer("place/major", false);
        framework.pan(1, 1);
        framework.setPerspective(true);
        framework.setPerspectiveParam(new PerspectiveParam());
        tiles.close();
        }
    }
