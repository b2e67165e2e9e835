package com.halvorine;

/** A failure of the engine, with its result code. */
public class HalvorineException extends RuntimeException
    {
    private static final long serialVersionUID = 1L;

    /** The engine's result code. */
    public final int code;

    public HalvorineException(int code, String what)
        {
        super(what + " failed with result " + code);
        this.code = code;
        }
    }
