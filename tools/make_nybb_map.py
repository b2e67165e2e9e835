#!/usr/bin/python3
"""Writes New York City's five boroughs as KML 2.2, from the nybb shapefile that Debian's
python3-geopandas ships beside Natural Earth (New York City's Department of City Planning,
version 16a), for the map drawing benchmark: five large outlines of about 76,000 points in all.

scripts/install-deps.sh keeps the package's nybb_16a.zip in tests/data/naturalearth; the shapefile
is read from inside it. Its coordinates are in US survey feet on New York's Long Island state
plane (NAD83, EPSG:2263); PROJ's cs2cs turns them into longitude and latitude on NAD83, which the
map engine takes as WGS84 (they differ by about a metre). Each borough becomes a placemark of the
layer "borough", labelled with its name, with the attribute boro_code; rings are turned round as
KML wants them, as tools/make_world_map.py does.

Usage: make_nybb_map.py [--data FOLDER] OUTPUT.kml
  --data  the folder holding nybb_16a.zip (tests/data/naturalearth of the source tree by default)
"""

import argparse
import io
import os
import subprocess
import sys
import zipfile

import shapefile

from make_world_map import InputError, oriented, placemark, polygon_kml, text_field, write_kml

ARCHIVE = "nybb_16a.zip"
SOURCE_CRS = "EPSG:2263"
TARGET_CRS = "+proj=longlat +datum=NAD83 +no_defs"


def read_boroughs(archive):
    """(name, code, rings) of each borough, rings in the shapefile's coordinates."""
    if not os.path.isfile(archive):
        raise InputError(f"{archive} is missing: run scripts/install-deps.sh")
    with zipfile.ZipFile(archive) as z:
        files = {ext: io.BytesIO(z.read("nybb." + ext)) for ext in ("shp", "shx", "dbf")}
    reader = shapefile.Reader(shp=files["shp"], shx=files["shx"], dbf=files["dbf"], encoding="utf-8", encodingErrors="strict")
    if reader.shapeType != shapefile.POLYGON:
        raise InputError(f"{archive} holds {reader.shapeTypeName} shapes, not polygons")
    boroughs = []
    for item in reader.iterShapeRecords():
        shape = item.shape
        parts = list(shape.parts) + [len(shape.points)]
        rings = [[tuple(p) for p in shape.points[parts[i]:parts[i + 1]]] for i in range(len(shape.parts))]
        name = text_field(item.record, "BoroName")
        if not name or not rings:
            raise InputError(f"borough {item.record.oid} has no name or no area")
        boroughs.append((name, str(item.record["BoroCode"]), rings))
    return boroughs


def project(points):
    """The points in longitude and latitude, through one run of cs2cs."""
    text = "".join(f"{x!r} {y!r}\n" for x, y in points)
    try:
        result = subprocess.run(["cs2cs", "-f", "%.9f", SOURCE_CRS, "+to", *TARGET_CRS.split()], input=text,
                                capture_output=True, text=True, check=True)
    except (OSError, subprocess.CalledProcessError) as error:
        raise InputError(f"cs2cs failed: {error}")
    projected = []
    for line in result.stdout.splitlines():
        fields = line.split()
        if len(fields) < 2 or "*" in fields[0]:
            raise InputError(f"cs2cs could not project a point: {line!r}")
        projected.append((float(fields[0]), float(fields[1])))
    if len(projected) != len(points):
        raise InputError(f"cs2cs gave {len(projected)} points for {len(points)}")
    return projected


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description="Writes New York City's boroughs as KML from the nybb shapefile.")
    parser.add_argument("--data", default=os.path.join(root, "tests", "data", "naturalearth"),
                        help="the folder holding nybb_16a.zip")
    parser.add_argument("output", help="the KML file to write")
    args = parser.parse_args()

    try:
        boroughs = read_boroughs(os.path.join(args.data, ARCHIVE))
        flat = [p for _, _, rings in boroughs for ring in rings for p in ring]
        projected = iter(project(flat))
        items = []
        for name, code, rings in boroughs:
            rings = [[next(projected) for _ in ring] for ring in rings]
            polygons = [[oriented(p[0], True)] + [oriented(h, False) for h in p[1:]] for p in shapefile.organize_polygon_rings(rings)]
            geometry = "<MultiGeometry>" + "".join(polygon_kml(p) for p in polygons) + "</MultiGeometry>"
            items.append(placemark(name, "borough", [("boro_code", code)], geometry))
    except (InputError, shapefile.ShapefileException, zipfile.BadZipFile, KeyError, UnicodeDecodeError, OSError) as error:
        print(f"make_nybb_map.py: {error}", file=sys.stderr)
        return 1

    header = ("<name>New York City's boroughs</name>\n"
              '<Style id="borough"><LineStyle><color>ff808080</color><width>1</width></LineStyle>'
              "<PolyStyle><color>ffe6eff2</color></PolyStyle></Style>\n")
    if not write_kml(args.output, header, items, "make_nybb_map.py"):
        return 1
    print(f"{len(items)} boroughs of {len(flat)} points written to {args.output}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
