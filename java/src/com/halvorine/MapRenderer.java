package com.halvorine;

/**
The map drawn through OpenGL ES 2 as vector tiles. Every call runs on the thread whose OpenGL ES
context is current, the one the view draws on: creating the server compiles its shader programs
there, and each draw call draws one frame into the current surface while the server's own threads
prepare tiles and labels. The Framework must outlive the server.
*/
public final class MapRenderer
    {
    static
        {
        NativeLibrary.load();
        }

    private MapRenderer()
        {
        }

    /**
    Creates and starts a vector-tile server for the Framework whose "frameworkRef" is given, on the
    current GL context; returns its address, or 0 when it could not be made (no Framework, or the
    shader programs failed).
    */
    public static native long createVectorTileServer(long framework);

    /** Draws one frame of the server at the address; 0 does nothing. */
    public static native void draw(long server);

    /** Lets the server at the address go; 0 does nothing. The address cannot be used afterwards. */
    public static native void destroyVectorTileServer(long server);
    }
