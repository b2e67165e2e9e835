package com.halvorine;

import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertFalse;
import static org.junit.Assert.assertTrue;

import java.io.File;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.util.ArrayList;
import java.util.List;
import org.junit.Assume;
import org.junit.Rule;
import org.junit.Test;
import org.junit.rules.TemporaryFolder;

/**
The example program WorldMap (java/examples) as a user meets it, in a VM of its own: each command
line with the exit status it gives and a piece of what it says, as the C++ tools are tested.
*/
public class WorldMapExampleTest
    {
    @Rule
    public TemporaryFolder folder = new TemporaryFolder();

    /** What a run said on standard output and error together, and its exit status. */
    private static final class Run
        {
        int status;
        String said;
        }

    private Run run(String... args) throws IOException, InterruptedException
        {
        String examples = System.getProperty("halvorine.examples");
        Assume.assumeTrue("the tree is built without the examples", examples != null && new File(examples).isFile());
        List<String> command = new ArrayList<>();
        command.add(new File(System.getProperty("java.home"), "bin/java").getPath());
        command.add("-Djava.library.path=" + System.getProperty("java.library.path"));
        command.add("-cp");
        command.add(System.getProperty("halvorine.jar") + File.pathSeparator + examples);
        command.add("WorldMap");
        for (String arg : args)
            command.add(arg);
        ProcessBuilder builder = new ProcessBuilder(command).redirectErrorStream(true);
        builder.environment().remove("HALVORINE_DEBUG");
        Process process = builder.start();
        Run run = new Run();
        run.said = new String(process.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
        run.status = process.waitFor();
        return run;
        }

    @Test
    public void saysWhatItDoesAndWhatWentWrongWithTheCppToolsExitStatus() throws Exception
        {
        String map = TestWorld.map();
        String style = TestWorld.style();
        String dir = folder.getRoot().getPath();
        File warn = folder.newFile("warn.xml");
        Files.write(warn.toPath(), ("<HalvorineStyleSheet>\n<layer name=\"country\">\n  <label font-sise=\"12\"/>\n"
                                    + "  <shape fill=\"notacolour\"/>\n</layer>\n</HalvorineStyleSheet>\n").getBytes(StandardCharsets.UTF_8));
        folder.newFile("empty.xml");
        folder.newFolder("folder.png");
        Object[][] cases =
            {
            { new String[] { "--help" }, 0, "the picture in pixels, 1 to 8192 each (default 1600x1000)" },
            { new String[] { map, style }, 2, "WorldMap: give a map, a style sheet and an output file" },
            { new String[] { map, style, dir + "/w.jpg" }, 2, "written as PNG only: name the output file .png" },
            { new String[] { map, style, dir + "/w.png", "10" }, 2, "the size wants two whole numbers of pixels from 1 to 8192" },
            { new String[] { dir + "/none.sqlite", style, dir + "/w.png" }, 1,
              "WorldMap: cannot open the map " + dir + "/none.sqlite: there is no such file (error 0x0000003F: map file was not found)" },
            { new String[] { map, dir + "/empty.xml", dir + "/w.png" }, 1, "the file is empty (error 0x00000001: general error)" },
            // An output that cannot be written is named with what keeps it from being written.
            { new String[] { map, style, dir + "/none/w.png", "20x20" }, 1, "WorldMap: cannot write " + dir + "/none/w.png: there is no folder "
              + dir + "/none\n" },
            { new String[] { map, style, dir + "/folder.png", "20x20" }, 1,
              "WorldMap: cannot write " + dir + "/folder.png: it is a folder, not a file\n" },
            // A sheet that compiles with faults draws as it always has, with the warnings.
            { new String[] { map, warn.getPath(), dir + "/w.png", "200x125" }, 0,
              warn.getPath() + ":4:2: warning: attribute \"fill\" of <shape>: \"notacolour\" is not a colour; drawn in opaque black" },
            };
        for (Object[] c : cases)
            {
            String[] args = (String[]) c[0];
            Run run = run(args);
            String line = String.join(" ", args);
            assertEquals(line + "\n" + run.said, ((Integer) c[1]).intValue(), run.status);
            assertTrue(line + "\nwanted: " + c[2] + "\n" + run.said, run.said.contains((String) c[2]));
            // The binding's debug lines are for whoever asks for them (HALVORINE_DEBUG), and a failure is said, not thrown.
            assertFalse(line + "\n" + run.said, run.said.contains("D/Halvorine"));
            assertFalse(line + "\n" + run.said, run.said.contains("\tat "));
            }
        assertFalse(new File(dir, "w.jpg").exists());
        // Nothing is left of a picture that could not be written.
        assertTrue(new File(dir, "folder.png").isDirectory());
        for (String name : folder.getRoot().list())
            assertFalse(name, name.endsWith(".part"));
        }
    }
