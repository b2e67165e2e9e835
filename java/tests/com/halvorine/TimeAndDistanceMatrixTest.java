package com.halvorine;

import static org.junit.Assert.assertArrayEquals;
import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertNotEquals;
import static org.junit.Assert.assertTrue;

import org.junit.Test;

/** A matrix over OpenStreetMap's roads of Gothenburg read from Java, against the engine's own values and its routes. */
public class TimeAndDistanceMatrixTest
    {
    @Test
    @SuppressWarnings({"deprecation", "removal"})
    public void cellsReadFromJavaEqualTheEnginesMatrix() throws Exception
        {
        double[] from = TestFixtures.points(TestFixtures.AVENYN, TestFixtures.JARNTORGET);
        double[] to = TestFixtures.points(TestFixtures.JARNTORGET, TestFixtures.GYLLENKROOKSGATAN, TestFixtures.AVENYN);
        try (Framework gothenburg = TestFixtures.gothenburg())
            {
            TimeAndDistanceMatrix matrix = TestFixtures.matrix(gothenburg, from, to);
            int[] expected = TestFixtures.matrixValues(gothenburg, from, to);
            assertEquals(2, matrix.fromCount());
            assertEquals(3, matrix.toCount());
            int[] read = new int[2 + 2 * 6];
            read[0] = matrix.fromCount();
            read[1] = matrix.toCount();
            for (int i = 0; i < 2; i++)
                for (int j = 0; j < 3; j++)
                    {
                    read[2 + 2 * (i * 3 + j)] = matrix.time(i, j);
                    read[3 + 2 * (i * 3 + j)] = matrix.distance(i, j);
                    }
            assertArrayEquals(expected, read);
            // From a place to itself costs nothing; to another place something.
            assertEquals(0, matrix.distance(0, 2));
            assertEquals(0, matrix.distance(1, 0));
            assertNotEquals(0, matrix.distance(0, 0));
            assertTrue(matrix.time(0, 1) > 0);

            // The distance from Järntorget to the Avenyn is about that of the route between them.
            // (Leaving the Avenyn, the matrix starts at the junction nearest the point and saves the
            // block that a route from the point itself first drives along Kungsportsavenyen's
            // one-way carriageway.)
            long ref = TestFixtures.createRoute(gothenburg, TestFixtures.points(TestFixtures.JARNTORGET, TestFixtures.AVENYN), RouteProfile.CAR);
            try (Route route = new Route(ref))
                {
                assertEquals(route.distance(), matrix.distance(1, 2), 0.05 * route.distance());
                }

            // Cells outside the matrix read as 0.
            for (int[] cell : new int[][] { { 2, 0 }, { 0, 3 }, { -1, 0 }, { 0, -1 } })
                {
                assertEquals(0, matrix.time(cell[0], cell[1]));
                assertEquals(0, matrix.distance(cell[0], cell[1]));
                }
            // Freed early, the matrix is empty, and the collector's later call finds nothing to free.
            matrix.finalize();
            assertEquals(0, matrix.fromCount());
            matrix.finalize();
            }
        // A Java matrix without its native one reads as empty, and freeing it does nothing.
        TimeAndDistanceMatrix none = new TimeAndDistanceMatrix(0);
        assertEquals(0, none.fromCount());
        assertEquals(0, none.time(0, 0));
        none.finalize();
        }
    }
