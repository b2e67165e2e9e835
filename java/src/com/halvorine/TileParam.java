package com.halvorine;

/**
Where the map files of a tiled map set are found, held natively: tile sets, each a file-name
format into which the tile zoom, x and y are put ("tiles/{}/{}/{}.sqlite"), the rectangle of the
tiles present, the zoom of its tiles and the display zooms at which it is used.
*/
public class TileParam implements AutoCloseable
    {
    static
        {
        NativeLibrary.load();
        initGlobals();
        }

    long tileParamRef;

    /** No tile sets. */
    public TileParam()
        {
        construct();
        }

    /** Frees the native object; the object cannot be used afterwards. Calling it again does nothing. */
    @Override
    public synchronized void close()
        {
        if (tileParamRef != 0)
            {
            destroy();
            tileParamRef = 0;
            }
        }

    /**
    Appends a tile set; the rectangle's values are rounded to whole tile numbers (half away from
    zero), and the set is left out for a null rectangle.
    */
    public native void addTileSet(String fileNameFormat, Rect tiles, int tileZoom, int minDisplayZoom, int maxDisplayZoom);

    private static native void initGlobals();
    private native void construct();
    private native void destroy();
    }
