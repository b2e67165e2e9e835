import com.halvorine.Error;
import com.halvorine.Framework;
import com.halvorine.FrameworkParam;
import com.halvorine.HalvorineException;
import java.awt.image.BufferedImage;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.nio.file.AccessDeniedException;
import java.nio.file.Files;
import java.nio.file.NoSuchFileException;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.StandardCopyOption;
import java.nio.file.StandardOpenOption;
import java.util.Locale;
import javax.imageio.ImageIO;

/**
Draws the world map of the README through the Java binding: the SQLite world map that
scripts/run-example.sh makes, under examples/world.xml, centred on 25 degrees north at
1 : 130,000,000, with the map's copyright line, into a PNG.

    java -Djava.library.path=DIR -cp halvorine.jar:halvorine-examples.jar WorldMap MAP STYLE OUTPUT.png [WIDTHxHEIGHT]

Exit status: 0 drawn, 1 failed, 2 wrong usage, as the C++ tools.
*/
public final class WorldMap
    {
    private static final String USAGE = "usage: WorldMap MAP STYLE OUTPUT.png [WIDTHxHEIGHT]";

    private WorldMap()
        {
        }

    public static void main(String[] args) throws Exception
        {
        for (String arg : args)
            if (arg.equals("--help") || arg.equals("-h"))
                {
                help();
                return;
                }
        if (args.length < 3 || args.length > 4)
            usage("give a map, a style sheet and an output file, and a size if you like, not " + args.length + " argument(s)");
        for (String arg : args)
            if (arg.startsWith("-"))
                usage("unknown option " + arg);
        if (!args[2].toLowerCase(Locale.ROOT).endsWith(".png"))
            usage("the picture is written as PNG only: name the output file .png, not \"" + args[2] + "\"");
        int width = 1600;
        int height = 1000;
        if (args.length == 4)
            {
            String[] size = args[3].split("x", -1);
            try
                {
                width = Integer.parseInt(size[0]);
                height = size.length == 2 ? Integer.parseInt(size[1]) : 0;
                }
            catch (NumberFormatException e)
                {
                width = 0;
                }
            if (size.length != 2 || width < 1 || height < 1 || width > 8192 || height > 8192)
                usage("the size wants two whole numbers of pixels from 1 to 8192, as 1600x1000, not \"" + args[3] + "\"");
            }

        FrameworkParam param = new FrameworkParam();
        param.mapFileName = args[0];
        param.viewWidth = width;
        param.viewHeight = height;
        int[] pixels = new int[width * height];
        Framework opened = null;
        try
            {
            opened = new Framework(param, Framework.FILE_POLICY_DEFAULT);
            }
        catch (HalvorineException e)
            {
            fail("cannot open the map " + args[0], args[0], e.code);
            }
        try (Framework framework = opened)
            {
            // Set apart from the map, so that a failure blames the right file.
            int code = framework.setStyleSheet(args[1], null, 0);
            if (code != 0)
                fail("cannot use the style sheet " + args[1] + " (style_compile --check " + args[1] + " says more)", args[1], code);
            for (String warning : framework.styleSheetWarnings())
                System.err.println(warning);
            check(framework.setViewCenterLatLong(0, 25), "cannot centre the view");
            check(framework.setScaleDenominatorInView(130000000), "cannot show the map at 1 : 130,000,000");
            framework.setCopyrightNotice();
            framework.drawNoticesAutomatically(true);
            code = framework.getMap(pixels);
            if (code != 0)
                fail("cannot draw the map " + args[0], args[0], code);
            }
        // The engine's pixels are 0xAABBGGRR with premultiplied alpha; the map is opaque, so only
        // red and blue change places for Java's 0xAARRGGBB.
        BufferedImage image = new BufferedImage(width, height, BufferedImage.TYPE_INT_ARGB);
        for (int i = 0; i < pixels.length; i++)
            {
            int p = pixels[i];
            pixels[i] = (p & 0xFF00FF00) | ((p & 0xFF) << 16) | ((p >>> 16) & 0xFF);
            }
        image.setRGB(0, 0, width, height, pixels, 0, width);
        writePng(image, args[2]);
        System.out.println("WorldMap: " + args[0] + " drawn through the Java binding into " + args[2] + ", " + width + " x " + height
                           + " pixels");
        }

    private static void help()
        {
        System.out.println(USAGE + "\n\n"
            + "Draws the map MAP (the engine's own map file or an SQLite map) under the style sheet STYLE through the\n"
            + "Java binding, centred on 25 degrees north at 1 : 130,000,000, with the map's copyright line, into the\n"
            + "PNG file OUTPUT.png. Warnings of the style sheet go to standard error, as the C++ tools print them.\n"
            + "Exit status: 0 drawn, 1 failed, 2 wrong usage.\n\n"
            + "options:\n"
            + "  WIDTHxHEIGHT                 the picture in pixels, 1 to 8192 each (default 1600x1000)\n"
            + "  --help                       this text\n\n"
            + "The binding's debug lines go to standard error only when the environment variable\n"
            + "HALVORINE_DEBUG is set (default: not written).");
        }

    private static void usage(String problem)
        {
        System.err.println("WorldMap: " + problem);
        System.err.println(USAGE + "\n(WorldMap --help says more)");
        System.exit(2);
        }

    /** A code as the C++ tools print it: "error 0x0000003F: map not found". */
    private static String codeText(int code)
        {
        return String.format("error 0x%08X: %s", code, Error.string(code));
        }

    /** What is wrong with a file the engine could not use, as far as Java tells; empty when it opens and holds something. */
    private static String fileTrouble(String name)
        {
        Path path = Paths.get(name);
        if (Files.isDirectory(path))
            return "it is a folder, not a file";
        try (InputStream stream = Files.newInputStream(path))
            {
            return stream.read() < 0 ? "the file is empty" : "";
            }
        catch (NoSuchFileException e)
            {
            return "there is no such file";
            }
        catch (AccessDeniedException e)
            {
            return "it cannot be read: Permission denied";
            }
        catch (IOException e)
            {
            return "it cannot be read: " + e.getMessage();
            }
        }

    /**
    What keeps a file from being written, as the C++ tools say it: "there is no folder out", "out is
    not a folder", "the folder out cannot be written" or "it is a folder, not a file"; empty when
    nothing shows.
    */
    private static String outputTrouble(String name)
        {
        Path path = Paths.get(name);
        if (Files.isDirectory(path))
            return "it is a folder, not a file";
        Path folder = path.toAbsolutePath().getParent();
        String shown = path.getParent() == null ? "." : path.getParent().toString();
        if (!Files.exists(folder))
            return "there is no folder " + shown;
        if (!Files.isDirectory(folder))
            return shown + " is not a folder";
        if (!Files.isWritable(folder))
            return "the folder " + shown + " cannot be written: Permission denied";
        return "";
        }

    /**
    Writes the picture whole or not at all, as the C++ tools do: into a new file beside the name,
    which then takes the name, so that a failure leaves any file of that name as it was. A link is
    followed, and the file keeps its permissions.
    */
    private static void writePng(BufferedImage image, String name)
        {
        Path temporary = null;
        String failure = null;
        try
            {
            Path target = Paths.get(name).toAbsolutePath();
            if (Files.exists(target))
                target = target.toRealPath();
            temporary = target.resolveSibling("." + target.getFileName() + "." + ProcessHandle.current().pid() + ".part");
            try (OutputStream stream = Files.newOutputStream(temporary, StandardOpenOption.CREATE_NEW, StandardOpenOption.WRITE))
                {
                if (!ImageIO.write(image, "png", stream))
                    throw new IOException("no PNG writer");
                }
            if (Files.exists(target))
                Files.setPosixFilePermissions(temporary, Files.getPosixFilePermissions(target));
            Files.move(temporary, target, StandardCopyOption.ATOMIC_MOVE);
            temporary = null;
            }
        catch (IOException e)
            {
            String trouble = outputTrouble(name);
            failure = "cannot write " + name + ": " + (trouble.isEmpty() ? e.toString() : trouble);
            }
        finally
            {
            if (temporary != null)
                {
                try
                    {
                    Files.deleteIfExists(temporary);
                    }
                catch (IOException e)
                    {
                    System.err.println("WorldMap: cannot remove " + temporary + ": " + e);
                    }
                }
            }
        if (failure != null)
            {
            System.err.println("WorldMap: " + failure);
            System.exit(1);
            }
        }

    private static void fail(String what, String file, int code)
        {
        String trouble = fileTrouble(file);
        System.err.println("WorldMap: " + what + ": " + (trouble.isEmpty() ? codeText(code) : trouble + " (" + codeText(code) + ")"));
        System.exit(1);
        }

    private static void check(int code, String what)
        {
        if (code != 0)
            {
            System.err.println("WorldMap: " + what + ": " + codeText(code));
            System.exit(1);
            }
        }
    }
