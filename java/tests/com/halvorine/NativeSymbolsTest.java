package com.halvorine;

import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertTrue;

import java.io.BufferedReader;
import java.io.InputStreamReader;
import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.Enumeration;
import java.util.TreeSet;
import java.util.jar.JarEntry;
import java.util.jar.JarFile;
import org.junit.Test;

/** Every native the Java classes declare is exported by the library, and the library exports no other. */
public class NativeSymbolsTest
    {
    /** A name escaped as JNI short names are: "_" as "_1", "$" and other characters as "_0xxxx". */
    static String mangle(String name)
        {
        StringBuilder out = new StringBuilder();
        for (char c : name.toCharArray())
            {
            if (c == '.' || c == '/')
                out.append('_');
            else if (c == '_')
                out.append("_1");
            else if (c == ';')
                out.append("_2");
            else if (c == '[')
                out.append("_3");
            else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
                out.append(c);
            else
                out.append(String.format("_0%04x", (int) c));
            }
        return out.toString();
        }

    private static TreeSet<String> declaredNatives() throws Exception
        {
        TreeSet<String> names = new TreeSet<>();
        try (JarFile jar = new JarFile(System.getProperty("halvorine.jar")))
            {
            Enumeration<JarEntry> entries = jar.entries();
            while (entries.hasMoreElements())
                {
                String entry = entries.nextElement().getName();
                if (!entry.endsWith(".class"))
                    continue;
                String className = entry.substring(0, entry.length() - ".class".length()).replace('/', '.');
                // Not initialised: only the declarations are read, the library is not needed for them.
                Class<?> type = Class.forName(className, false, NativeSymbolsTest.class.getClassLoader());
                TreeSet<String> ofClass = new TreeSet<>();
                for (Method method : type.getDeclaredMethods())
                    {
                    if (!Modifier.isNative(method.getModifiers()))
                        continue;
                    // Overloaded natives would need the long names with their signatures.
                    assertTrue("overloaded native " + className + "." + method.getName(), ofClass.add(method.getName()));
                    names.add("Java_" + mangle(className) + "_" + mangle(method.getName()));
                    }
                }
            }
        return names;
        }

    private static TreeSet<String> exportedNatives() throws Exception
        {
        Process nm = new ProcessBuilder("nm", "-D", "--defined-only", System.getProperty("halvorine.library")).redirectErrorStream(true).start();
        TreeSet<String> names = new TreeSet<>();
        try (BufferedReader reader = new BufferedReader(new InputStreamReader(nm.getInputStream(), StandardCharsets.UTF_8)))
            {
            String line;
            while ((line = reader.readLine()) != null)
                {
                String[] fields = line.trim().split("\\s+");
                String symbol = fields[fields.length - 1];
                if (symbol.startsWith("Java_com_halvorine_"))
                    names.add(symbol);
                }
            }
        assertEquals("nm failed", 0, nm.waitFor());
        return names;
        }

    @Test
    public void exportedNativesMatchTheDeclaredOnes() throws Exception
        {
        TreeSet<String> declared = declaredNatives();
        TreeSet<String> exported = exportedNatives();
        TreeSet<String> missing = new TreeSet<>(declared);
        missing.removeAll(exported);
        TreeSet<String> undeclared = new TreeSet<>(exported);
        undeclared.removeAll(declared);
        assertEquals("declared in Java but not exported", new TreeSet<String>(), missing);
        assertEquals("exported but declared by no Java class", new TreeSet<String>(), undeclared);
        assertTrue(declared.contains("Java_com_halvorine_Framework_initGlobals"));
        assertTrue(declared.contains("Java_com_halvorine_MapObject_initGlobals"));
        }

    /** The binding's whole set of natives, listed apart from the code (java/tests/natives.txt). */
    private static TreeSet<String> listedNatives() throws Exception
        {
        TreeSet<String> names = new TreeSet<>();
        for (String line : Files.readAllLines(Paths.get(System.getProperty("halvorine.source"), "java", "tests", "natives.txt")))
            {
            line = line.trim();
            if (!line.isEmpty() && !line.startsWith("#"))
                names.add(line);
            }
        return names;
        }

    @Test
    public void everyListedNativeIsDeclaredAndExported() throws Exception
        {
        TreeSet<String> listed = listedNatives();
        TreeSet<String> declared = declaredNatives();
        TreeSet<String> notDeclared = new TreeSet<>(listed);
        notDeclared.removeAll(declared);
        TreeSet<String> notListed = new TreeSet<>(declared);
        notListed.removeAll(listed);
        assertEquals("listed but declared by no Java class", new TreeSet<String>(), notDeclared);
        assertEquals("declared but not listed", new TreeSet<String>(), notListed);
        assertTrue(listed.contains("Java_com_halvorine_Framework_timeAndDistanceMatrixHelper"));
        assertTrue(listed.contains("Java_com_halvorine_TileParam_addTileSet"));
        }

    @Test
    public void namesAreEscapedAsTheVmLooksThemUp()
        {
        assertEquals("com_halvorine_MapObject_00024Match", mangle("com.halvorine.MapObject$Match"));
        assertEquals("set_1value", mangle("set_value"));
        }
    }
