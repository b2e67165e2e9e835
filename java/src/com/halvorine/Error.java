package com.halvorine;

/** The engine's result codes: 0 is success. */
public final class Error
    {
    static
        {
        NativeLibrary.load();
        }

    public static final int NONE = 0;
    public static final int GENERAL = 1;
    public static final int NO_MEMORY = 2;
    public static final int NOT_FOUND = 6;
    public static final int INVALID_PARAMETER = 15;

    private Error()
        {
        }

    /** The message of a result code. */
    public static native String string(int code);
    }
