package com.halvorine;

import static org.junit.Assert.assertFalse;

import java.util.concurrent.BlockingQueue;
import java.util.concurrent.TimeUnit;

/** What the tests of asynchronous natives share: waiting for a handler's call, and the thread it ran on. */
final class HandlerCalls
    {
    private HandlerCalls()
        {
        }

    /** The next report a handler left in the queue, waiting up to 30 seconds for it. */
    static <T> T next(BlockingQueue<T> reports) throws InterruptedException
        {
        T report = reports.poll(30, TimeUnit.SECONDS);
        if (report == null)
            throw new AssertionError("the handler was not called");
        return report;
        }

    /** The engine's thread was attached for the call alone: once detached its Java thread ends. */
    static void assertDetached(Thread thread) throws InterruptedException
        {
        thread.join(10000);
        assertFalse("the engine's thread is still attached", thread.isAlive());
        }
    }
