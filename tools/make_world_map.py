#!/usr/bin/python3
"""Writes a world map as KML 2.2 from Natural Earth's countries and populated places (1:110m).

The shapefiles are those that scripts/install-deps.sh takes from Debian's python3-geopandas into
tests/data/naturalearth. The map engine reads the KML into an in-memory map
(examples/world_map_data.cpp saves that as an SQLite map), and each placemark becomes one map
object in a layer that the engine's search and geocoding know:

  boundary/major  a country: a polygon (a MultiGeometry of several for a country of several
                  parts, which the engine keeps as one object of several contours), labelled with
                  the country's name, with the attributes continent, iso_a3 (left out where
                  Natural Earth has no code, "-99"), pop_est, gdp_md_est (millions of US dollars)
                  and rank
  place/major     a populated place: a point labelled with the place's name, with the attribute
                  rank

rank is 1 for the most prominent object of its layer, 2 for the next and so on, so that a style
sheet can name only the first few at a small scale: countries rank by Natural Earth's population
estimate (pop_est), places by Natural Earth's own ranking, the scale rank that orders its
populated places from the least prominent to the most (the extract of them holds only the names,
in that order).

The layer is the placemark's style. KML has no feature types: world_map_data gives the countries
and places theirs. The attribute files are read in the encoding that the .cpg
file beside them names (ISO-8859-1 for these). KML wants outer rings anticlockwise and inner
rings clockwise, the reverse of shapefiles, so every ring is turned round by its role.

The map is meant for Web Mercator, whose square world ends at 85.0511 degrees north and south:
rings are clipped to that band (only Antarctica reaches beyond it), and places beyond it are left
out. Placemarks are written in the order of their rank, since labels are placed in that order.

Usage: make_world_map.py [--data FOLDER] OUTPUT.kml
  --data  the folder holding naturalearth_lowres/ and naturalearth_cities/
          (tests/data/naturalearth of the source tree by default)
"""

import argparse
import math
import os
import sys
from xml.sax.saxutils import escape, quoteattr

import shapefile

# The latitude at which Web Mercator's world is as tall as it is wide.
LATITUDE_LIMIT = math.degrees(math.atan(math.sinh(math.pi)))

COUNTRIES = "naturalearth_lowres"
CITIES = "naturalearth_cities"
# The layers: reverse geocoding finds the country of a position and the places near it in these,
# and an address search the countries and places it names.
COUNTRY_LAYER = "boundary/major"
PLACE_LAYER = "place/major"
# How far a longitude may lie beyond 180 degrees by rounding, in degrees.
ROUNDING_ERROR = 1e-9
# Natural Earth's value for "no code".
NO_CODE = "-99"
# Names whose letters the Latin-1 attribute files cannot hold, and hold as "?".
LOST_LETTERS = {"?saka": "\u014csaka", "Chi?in?u": "Chi\u0219in\u0103u"}


class InputError(Exception):
    pass


def open_shapefile(folder, name, shape_type):
    """A reader of folder/name/name.shp, decoding the attributes as the .cpg file says."""
    base = os.path.join(folder, name, name)
    for ext in (".shp", ".shx", ".dbf"):
        if not os.path.isfile(base + ext):
            raise InputError(f"{base + ext} is missing: run scripts/install-deps.sh")
    encoding = "utf-8"
    if os.path.isfile(base + ".cpg"):
        with open(base + ".cpg", encoding="ascii") as cpg:
            encoding = cpg.read().strip() or encoding
    try:
        reader = shapefile.Reader(base, encoding=encoding, encodingErrors="strict")
    except LookupError:
        raise InputError(f"{base}.cpg names an unknown encoding: {encoding!r}")
    if reader.shapeType != shape_type:
        raise InputError(f"{base}.shp holds {reader.shapeTypeName} shapes, not {shapefile.SHAPETYPE_LOOKUP[shape_type]}")
    return reader


def clip_ring(ring, limit):
    """The closed ring clipped to the band of latitudes -limit to limit (Sutherland-Hodgman), or None."""
    points = ring[:-1] if len(ring) > 1 and ring[0] == ring[-1] else ring
    for side in (1, -1):
        inside = lambda p: side * p[1] <= limit
        clipped = []
        for i, p in enumerate(points):
            q = points[i - 1]
            if inside(p) != inside(q):
                t = (side * limit - q[1]) / (p[1] - q[1])
                clipped.append((q[0] + t * (p[0] - q[0]), side * limit))
            if inside(p):
                clipped.append((p[0], p[1]))
        points = clipped
    if len(points) < 3:
        return None
    return points + [points[0]]


def signed_area(ring):
    return sum(ring[i][0] * ring[i + 1][1] - ring[i + 1][0] * ring[i][1] for i in range(len(ring) - 1)) / 2


def oriented(ring, anticlockwise):
    return ring if (signed_area(ring) > 0) == anticlockwise else ring[::-1]


def number(value):
    """The shortest decimal text that reads back as the same double, without an exponent."""
    text = repr(float(value))
    if "e" in text or "E" in text:
        text = f"{value:.17f}".rstrip("0")
    if text.endswith(".0"):
        text = text[:-2]
    elif text.endswith("."):
        text = text[:-1]
    return text


def longitude(x):
    """The longitude within -180 to 180: Natural Earth's rings touch the antimeridian with rounding
    errors such as 180.00000000000006, which KML readers rightly refuse."""
    if abs(x) > 180 + ROUNDING_ERROR:
        raise InputError(f"longitude {x!r} lies beyond 180 degrees")
    return max(-180.0, min(180.0, x))


def coordinates(ring):
    return " ".join(f"{number(longitude(x))},{number(y)}" for x, y in ring)


def whole_number(value):
    """An attribute's number as integer text when it is whole, else as decimal text; None when missing."""
    if value is None:
        return None
    value = float(value)
    if not math.isfinite(value):
        return None
    return str(int(value)) if value.is_integer() else number(value)


def country_polygons(shape):
    """The country's polygons, each its outer ring and its holes, clipped and turned round for KML."""
    parts = list(shape.parts) + [len(shape.points)]
    rings = [[tuple(p) for p in shape.points[parts[i]:parts[i + 1]]] for i in range(len(shape.parts))]
    polygons = []
    for polygon in shapefile.organize_polygon_rings(rings):
        outer = clip_ring(polygon[0], LATITUDE_LIMIT)
        if outer is None:
            continue
        holes = [clip_ring(hole, LATITUDE_LIMIT) for hole in polygon[1:]]
        polygons.append([oriented(outer, True)] + [oriented(h, False) for h in holes if h is not None])
    return polygons


def polygon_kml(polygon):
    text = ["<Polygon><outerBoundaryIs><LinearRing><coordinates>", coordinates(polygon[0]),
            "</coordinates></LinearRing></outerBoundaryIs>"]
    for hole in polygon[1:]:
        text += ["<innerBoundaryIs><LinearRing><coordinates>", coordinates(hole),
                 "</coordinates></LinearRing></innerBoundaryIs>"]
    text.append("</Polygon>")
    return "".join(text)


def placemark(name, style, data, geometry):
    text = ["<Placemark>", f"<name>{escape(name)}</name>", f"<styleUrl>#{style}</styleUrl>"]
    if data:
        text.append("<ExtendedData>")
        text += [f"<Data name={quoteattr(key)}><value>{escape(value)}</value></Data>" for key, value in data]
        text.append("</ExtendedData>")
    text += [geometry, "</Placemark>\n"]
    return "".join(text)


def text_field(record, field):
    value = record[field]
    value = value.strip() if isinstance(value, str) else ""
    return LOST_LETTERS.get(value, value)


def countries(folder):
    reader = open_shapefile(folder, COUNTRIES, shapefile.POLYGON)
    items = []
    for item in reader.iterShapeRecords():
        record = item.record
        name = text_field(record, "name")
        polygons = country_polygons(item.shape)
        if not name or not polygons:
            raise InputError(f"country {item.record.oid} has no name or no area")
        data = [("continent", text_field(record, "continent"))]
        code = text_field(record, "iso_a3")
        if code != NO_CODE:
            data.append(("iso_a3", code))
        data += [("pop_est", whole_number(record["pop_est"])), ("gdp_md_est", whole_number(record["gdp_md_est"]))]
        data = [(key, value) for key, value in data if value]
        geometry = polygon_kml(polygons[0]) if len(polygons) == 1 else \
            "<MultiGeometry>" + "".join(polygon_kml(p) for p in polygons) + "</MultiGeometry>"
        population = float(record["pop_est"] or 0)
        items.append((population, name, data, geometry))
    # The most populous first; sorted is stable, so equals keep Natural Earth's order.
    items.sort(key=lambda item: -item[0])
    return [placemark(name, COUNTRY_LAYER, data + [("rank", str(rank))], geometry)
            for rank, (_, name, data, geometry) in enumerate(items, 1)]


def cities(folder):
    reader = open_shapefile(folder, CITIES, shapefile.POINT)
    items = []
    for item in reader.iterShapeRecords():
        name = text_field(item.record, "name")
        if not name or len(item.shape.points) != 1:
            raise InputError(f"place {item.record.oid} has no name or not one point")
        x, y = item.shape.points[0]
        if abs(y) > LATITUDE_LIMIT:
            continue
        items.append((name, f"<Point><coordinates>{coordinates([(x, y)])}</coordinates></Point>"))
    # Natural Earth lists the least prominent first.
    items.reverse()
    return [placemark(name, PLACE_LAYER, [("rank", str(rank))], geometry) for rank, (name, geometry) in enumerate(items, 1)]


def write_kml(output, header, body, tool):
    """Writes a KML document of the header and body texts beside output and moves it over output
    when complete; False, having said why, when that fails."""
    temporary = output + ".part"
    try:
        with open(temporary, "w", encoding="utf-8", newline="\n") as out:
            out.write('<?xml version="1.0" encoding="UTF-8"?>\n'
                      '<kml xmlns="http://www.opengis.net/kml/2.2">\n<Document>\n')
            out.write(header)
            out.writelines(body)
            out.write("</Document>\n</kml>\n")
        os.replace(temporary, output)
    except OSError as error:
        print(f"{tool}: {error}", file=sys.stderr)
        if os.path.exists(temporary):
            os.remove(temporary)
        return False
    return True


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description="Writes a world map as KML from Natural Earth's shapefiles.")
    parser.add_argument("--data", default=os.path.join(root, "tests", "data", "naturalearth"),
                        help="the folder holding naturalearth_lowres/ and naturalearth_cities/")
    parser.add_argument("output", help="the KML file to write")
    args = parser.parse_args()

    try:
        country_items = countries(args.data)
        city_items = cities(args.data)
    except (InputError, shapefile.ShapefileException, UnicodeDecodeError, OSError) as error:
        print(f"make_world_map.py: {error}", file=sys.stderr)
        return 1

    header = ("<name>World: Natural Earth's countries and populated places</name>\n"
              f'<Style id="{COUNTRY_LAYER}"><LineStyle><color>ff808080</color><width>1</width></LineStyle>'
              "<PolyStyle><color>ffe6eff2</color></PolyStyle></Style>\n"
              f'<Style id="{PLACE_LAYER}"><IconStyle><scale>0.6</scale></IconStyle></Style>\n')
    body = ["<Folder><name>Countries</name>\n"] + country_items + ["</Folder>\n<Folder><name>Populated places</name>\n"] + \
        city_items + ["</Folder>\n"]
    if not write_kml(args.output, header, body, "make_world_map.py"):
        return 1
    print(f"{len(country_items)} countries and {len(city_items)} populated places written to {args.output}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
