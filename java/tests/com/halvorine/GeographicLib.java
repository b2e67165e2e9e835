package com.halvorine;

import static org.junit.Assert.assertEquals;

import java.io.BufferedReader;
import java.io.InputStreamReader;
import java.io.OutputStreamWriter;
import java.io.Writer;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.List;

/**
GeographicLib's command-line tools (Debian's geographiclib-tools): GeodSolve for geodesics and
Planimeter for areas on WGS 84, an implementation independent of the engine's, run on the same
points. Coordinates go to them as latitude, longitude.
*/
final class GeographicLib
    {
    private GeographicLib()
        {
        }

    /** The tool's output lines for its input lines. */
    static List<String> run(List<String> input, String... command) throws Exception
        {
        Process process = new ProcessBuilder(command).redirectErrorStream(true).start();
        try (Writer writer = new OutputStreamWriter(process.getOutputStream(), StandardCharsets.US_ASCII))
            {
            for (String line : input)
                writer.write(line + "\n");
            }
        List<String> output = new ArrayList<>();
        try (BufferedReader reader = new BufferedReader(new InputStreamReader(process.getInputStream(), StandardCharsets.US_ASCII)))
            {
            String line;
            while ((line = reader.readLine()) != null)
                output.add(line.trim());
            }
        assertEquals(String.join(" ", command) + ": " + output, 0, process.waitFor());
        return output;
        }

    private static double[] fields(String line)
        {
        String[] parts = line.split("\\s+");
        double[] values = new double[parts.length];
        for (int i = 0; i < parts.length; i++)
            values[i] = Double.parseDouble(parts[i]);
        return values;
        }

    /** Azimuth at the first point and distance in metres from (x1, y1) to (x2, y2), in degrees. */
    static double[] inverse(double x1, double y1, double x2, double y2) throws Exception
        {
        double[] result = fields(run(List.of(y1 + " " + x1 + " " + y2 + " " + x2), "GeodSolve", "-i", "-p", "9").get(0));
        return new double[] { result[0], result[2] };
        }

    /** The length in metres of the line through the points. */
    static double length(double[] x, double[] y) throws Exception
        {
        List<String> input = new ArrayList<>();
        for (int i = 1; i < x.length; i++)
            input.add(y[i - 1] + " " + x[i - 1] + " " + y[i] + " " + x[i]);
        double sum = 0;
        for (String line : run(input, "GeodSolve", "-i", "-p", "9"))
            sum += fields(line)[2];
        return sum;
        }

    /** Longitude and latitude reached from (x, y) along the azimuth for the distance. */
    static double[] direct(double x, double y, double azimuth, double distance) throws Exception
        {
        double[] result = fields(run(List.of(y + " " + x + " " + azimuth + " " + distance), "GeodSolve", "-p", "9").get(0));
        return new double[] { result[1], result[0] };
        }

    /** The area in square metres of the polygon through the points, unsigned. */
    static double area(double[] x, double[] y) throws Exception
        {
        List<String> input = new ArrayList<>();
        for (int i = 0; i < x.length; i++)
            input.add(y[i] + " " + x[i]);
        return Math.abs(fields(run(input, "Planimeter", "-p", "9").get(0))[2]);
        }
    }
