import com.halvorine.Framework;
import com.halvorine.FrameworkParam;
import java.awt.image.BufferedImage;
import java.io.File;
import javax.imageio.ImageIO;

/**
Draws the world map of the README through the Java binding: the SQLite world map that
scripts/run-example.sh makes, under examples/world.xml, centred on 25 degrees north at
1 : 130,000,000, with the map's copyright line, into a PNG.

    java -Djava.library.path=DIR -cp halvorine.jar:halvorine-examples.jar WorldMap MAP STYLE OUTPUT.png [WIDTHxHEIGHT]
*/
public final class WorldMap
    {
    private WorldMap()
        {
        }

    public static void main(String[] args) throws Exception
        {
        if (args.length < 3 || args.length > 4)
            {
            System.err.println("usage: WorldMap MAP STYLE OUTPUT.png [WIDTHxHEIGHT]");
            System.exit(2);
            }
        int width = 1600;
        int height = 1000;
        if (args.length == 4)
            {
            String[] size = args[3].split("x");
            width = Integer.parseInt(size[0]);
            height = Integer.parseInt(size[1]);
            }
        FrameworkParam param = new FrameworkParam();
        param.mapFileName = args[0];
        param.styleSheetFileName = args[1];
        param.viewWidth = width;
        param.viewHeight = height;
        int[] pixels = new int[width * height];
        try (Framework framework = new Framework(param, Framework.FILE_POLICY_DEFAULT))
            {
            check(framework.setViewCenterLatLong(0, 25), "centring the view");
            check(framework.setScaleDenominatorInView(130000000), "setting the scale");
            framework.setCopyrightNotice();
            framework.drawNoticesAutomatically(true);
            check(framework.getMap(pixels), "drawing the map");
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
        if (!ImageIO.write(image, "png", new File(args[2])))
            throw new IllegalStateException("no PNG writer");
        System.out.println("WorldMap: " + args[0] + " drawn through the Java binding into " + args[2] + ", " + width + " x " + height
                           + " pixels");
        }

    private static void check(int code, String what)
        {
        if (code != 0)
            {
            System.err.println("WorldMap: " + what + " failed with result " + code);
            System.exit(1);
            }
        }
    }
