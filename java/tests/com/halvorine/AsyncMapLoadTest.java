package com.halvorine;

import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertNotSame;
import static org.junit.Assert.assertTrue;

import java.io.File;
import java.nio.file.Files;
import java.nio.file.StandardCopyOption;
import java.util.concurrent.ArrayBlockingQueue;
import java.util.concurrent.BlockingQueue;
import org.junit.Test;

public class AsyncMapLoadTest
    {
    /** What one call of the handler brought, and on which thread. */
    private static final class Report
        {
        int result;
        String fileName;
        String key;
        Thread thread;
        }

    private static final class Recorder implements MapLoadHandler
        {
        final BlockingQueue<Report> reports = new ArrayBlockingQueue<>(8);

        @Override
        public void handler(int result, String fileName, String key)
            {
            Report report = new Report();
            report.result = result;
            report.fileName = fileName;
            report.key = key;
            report.thread = Thread.currentThread();
            reports.add(report);
            }

        Report next() throws InterruptedException
            {
            return HandlerCalls.next(reports);
            }
        }

    @Test
    public void loadReportsToTheHandlerOnTheLoadersThread() throws Exception
        {
        File copy = File.createTempFile("halvorine-async", ".sqlite");
        try (Framework framework = TestWorld.open(64, 64))
            {
            Files.copy(new File(TestWorld.map()).toPath(), copy.toPath(), StandardCopyOption.REPLACE_EXISTING);
            Recorder recorder = new Recorder();
            assertEquals(0, framework.loadMapAsync(recorder, copy.getPath(), "", 0));
            Report first = recorder.next();
            assertEquals(0, first.result);
            assertEquals(copy.getPath(), first.fileName);
            assertEquals("", first.key);
            assertNotSame(Thread.currentThread(), first.thread);
            HandlerCalls.assertDetached(first.thread);

            // The same map again: "map already loaded", with the name and key that were given.
            assertEquals(0, framework.loadMapAsync(recorder, copy.getPath(), "schl\u00fcssel", 0));
            Report second = recorder.next();
            assertEquals(73, second.result);
            assertEquals(copy.getPath(), second.fileName);
            assertEquals("schl\u00fcssel", second.key);
            HandlerCalls.assertDetached(second.thread);

            // A file that is not there reaches the handler as a failure; its name comes back as it
            // went, in UTF-16 with a surrogate pair, and a null key as the empty one.
            String name = copy.getPath() + "-Stra\u00dfe-\u6771\u4eac-\ud83d\uddfa";
            assertEquals(0, framework.loadMapAsync(recorder, name, null, 0));
            Report missing = recorder.next();
            assertTrue(missing.result != 0);
            assertEquals(name, missing.fileName);
            assertEquals("", missing.key);
            assertTrue(recorder.reports.isEmpty());
            }
        finally
            {
            copy.delete();
            }
        }

    @Test
    public void handlerWithoutTheMethodIsRefused()
        {
        try (Framework framework = TestWorld.open(64, 64))
            {
            assertEquals(15, framework.loadMapHelper(new Object(), TestWorld.map(), null, 0));
            assertEquals(15, framework.loadMapAsync(null, TestWorld.map(), null, 0));
            }
        }

    @Test
    public void loadWithoutHandlerIsSynchronous() throws Exception
        {
        File copy = File.createTempFile("halvorine-sync", ".sqlite");
        try (Framework framework = TestWorld.open(64, 64))
            {
            Files.copy(new File(TestWorld.map()).toPath(), copy.toPath(), StandardCopyOption.REPLACE_EXISTING);
            assertEquals(0, framework.loadMap(copy.getPath(), null));
            assertEquals(73, framework.loadMap(copy.getPath(), null));
            }
        finally
            {
            copy.delete();
            }
        }
    }
