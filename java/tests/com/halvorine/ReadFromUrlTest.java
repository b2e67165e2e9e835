package com.halvorine;

import static org.junit.Assert.assertEquals;

import com.sun.net.httpserver.HttpServer;
import java.io.ByteArrayOutputStream;
import java.io.InputStream;
import java.io.OutputStream;
import java.net.InetAddress;
import java.net.InetSocketAddress;
import java.nio.charset.StandardCharsets;
import org.junit.Test;

/** Framework.readFromUrl through the engine's HTTP layer, which calls back into this VM, against the JDK's own server. */
public class ReadFromUrlTest
    {
    @Test
    public void getPostAndAFailingStatus() throws Exception
        {
        HttpServer server = HttpServer.create(new InetSocketAddress(InetAddress.getLoopbackAddress(), 0), 0);
        server.createContext("/", exchange ->
            {
            ByteArrayOutputStream request = new ByteArrayOutputStream();
            try (InputStream in = exchange.getRequestBody())
                {
                in.transferTo(request);
                }
            String path = exchange.getRequestURI().getPath();
            String reply = exchange.getRequestMethod() + " " + path + " " + request.toString(StandardCharsets.UTF_8) + " \u00e9\u6771";
            byte[] body = reply.getBytes(StandardCharsets.UTF_8);
            exchange.sendResponseHeaders(path.equals("/missing") ? 404 : 200, body.length);
            try (OutputStream out = exchange.getResponseBody())
                {
                out.write(body);
                }
            });
        server.start();
        try
            {
            // The VM the HTTP layer calls back into is the one the Framework class gave it.
            Framework.color("red");
            String base = "http://127.0.0.1:" + server.getAddress().getPort();
            assertEquals("GET /tile  \u00e9\u6771", Framework.readFromUrl(base + "/tile", null));
            assertEquals("POST /query stra\u00dfe \u00e9\u6771", Framework.readFromUrl(base + "/query", "stra\u00dfe"));
            // A status outside 200 to 299 still gives the body.
            assertEquals("GET /missing  \u00e9\u6771", Framework.readFromUrl(base + "/missing", ""));
            // Nothing to connect to: an empty body.
            assertEquals("", Framework.readFromUrl("http://127.0.0.1:1/none", null));
            }
        finally
            {
            server.stop(0);
            }
        }
    }
