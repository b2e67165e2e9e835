package com.halvorine;

import org.junit.AfterClass;
import org.junit.BeforeClass;

/** Tests over the engine opened on the map of OpenStreetMap's roads of Gothenburg, once per test class. */
abstract class GothenburgTests
    {
    static Framework gothenburg;

    @BeforeClass
    public static void open() throws Exception
        {
        gothenburg = TestFixtures.gothenburg();
        }

    @AfterClass
    public static void close()
        {
        gothenburg.close();
        }
    }
