package com.halvorine;

import java.io.File;
import org.junit.Assume;

/** Where the tests find the world map and its C++ drawing, which the build makes (java/CMakeLists.txt). */
final class TestWorld
    {
    private TestWorld()
        {
        }

    /** The folder; a test that needs it is skipped in a tree built without the examples, which make it. */
    static File folder()
        {
        File folder = new File(System.getProperty("halvorine.world"));
        Assume.assumeTrue("no world map: the tree is built without the examples", new File(folder, "world.sqlite").isFile());
        return folder;
        }

    static String map()
        {
        return new File(folder(), "world.sqlite").getPath();
        }

    static String style()
        {
        return new File(System.getProperty("halvorine.source"), "examples/world.xml").getPath();
        }

    /** The engine with the world map under the examples' style sheet, with a view of the size. */
    static Framework open(int width, int height)
        {
        FrameworkParam param = new FrameworkParam();
        param.mapFileName = map();
        param.styleSheetFileName = style();
        param.viewWidth = width;
        param.viewHeight = height;
        return new Framework(param, Framework.FILE_POLICY_DEFAULT);
        }
    }
