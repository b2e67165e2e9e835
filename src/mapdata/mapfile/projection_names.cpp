/*
 * Maps PROJ projection identifiers to descriptive titles and pulls the identifier out of a proj4
 * text. The constant table is loaded once, at static initialisation, into an ordered map keyed by
 * views of its literals. ProjectionDescription looks an identifier up in that map.
 * ProjectionNameOfProj4Text finds the first "+proj=", collects the identifier up to white space
 * and passes it to ProjectionDescription. After start-up, neither function changes any state.
 */
#include "mapdata/mapfile/projection_names.h"

#include <iterator>
#include <map>

namespace HalvorineCore {

namespace {

// One row of the table; both pointers refer to string literals, so they stay valid for the whole
// run of the program.
struct TProjectionName
    {
    const char* identifier;
    const char* description;
    };

// PROJ's projection identifiers with their titles, in the order of the table map files were made
// against; wag7 comes twice, and the first is kept.
constexpr TProjectionName KProjectionNames[] =
    {
    { "merc", "Mercator" },
    { "cea", "Equal Area Cylindrical" },
    { "eqc", "Equidistant Cylindrical (Plate Carree)" },
    { "eqearth", "Equal Earth" },
    { "mill", "Miller Cylindrical" },
    { "bipc", "Bipolar conic of western hemisphere" },
    { "calcofi", "Cal Coop Ocean Fish Invest Lines/Stations" },
    { "cc", "Central Cylindrical" },
    { "comill", "Compact Miller" },
    { "fouc_s", "Foucaut Sinusoidal" },
    { "gall", "Gall (Gall Stereographic)" },
    { "gs48", "Modified Stereographic of 48 U.S." },
    { "gs50", "Modified Stereographic of 50 U.S." },
    { "healpix", "HEALPix" },
    { "rhealpix", "rHEALPix" },
    { "igh", "Interrupted Goode Homolosine" },
    { "isea", "Icosahedral Snyder Equal Area" },
    { "krovak", "Krovak" },
    { "lee_os", "Lee Oblated Stereographic" },
    { "mil_os", "Miller Oblated Stereographic" },
    { "patterson", "Patterson Cylindrical" },
    { "somerc", "Swiss. Obl. Mercator" },
    { "wag7", "Wagner VII" },
    { "tmerc", "Transverse Mercator" },
    { "tcc", "Transverse Central Cylindrical" },
    { "tcea", "Transverse Cylindrical Equal Area" },
    { "cass", "Cassini" },
    { "sinu", "Sinusoidal (Sanson-Flamsteed)" },
    { "moll", "Mollweide" },
    { "robin", "Robinson" },
    { "eck1", "Eckert I" },
    { "eck2", "Eckert II" },
    { "eck3", "Eckert III" },
    { "eck4", "Eckert IV" },
    { "eck5", "Eckert V" },
    { "eck6", "Eckert VI" },
    { "goode", "Goode Homolosine" },
    { "hatano", "Hatano Asymmetrical Equal Area" },
    { "mbtfpp", "McBride-Thomas Flat-Polar Parabolic" },
    { "mbtfpq", "McBryde-Thomas Flat-Polar Quartic" },
    { "mbtfps", "McBryde-Thomas Flat-Polar Sinusoidal" },
    { "putp1", "Putnins P1" },
    { "putp2", "Putnins P2" },
    { "putp3", "Putnins P3" },
    { "putp3p", "Putnins P3'" },
    { "putp4p", "Putnins P4'" },
    { "putp5", "Putnins P5" },
    { "putp5p", "Putnins P5'" },
    { "putp6", "Putnins P6" },
    { "putp6p", "Putnins P6'" },
    { "qua_aut", "Quartic Authalic" },
    { "boggs", "Boggs Eumorphic" },
    { "collg", "Collignon" },
    { "denoy", "Denoyer Semi-Elliptical" },
    { "crast", "Craster Parabolic (Putnins P4)" },
    { "poly", "Polyconic (American)" },
    { "hammer", "Hammer & Eckert-Greifendorff" },
    { "wag7", "Wagner VII" },
    { "aitoff", "Aitoff" },
    { "wintri", "Winkel Tripel" },
    { "rouss", "Roussilhe Stereographic" },
    { "times", "Times" },
    { "ups", "Universal Polar Stereographic" },
    { "ups_south", "Universal Polar Stereographic (South Polar Aspect)" },
    { "vandg", "van der Grinten (I)" },
    { "vandg2", "van der Grinten II" },
    { "vandg3", "van der Grinten III" },
    { "vandg4", "van der Grinten IV" },
    { "kav5", "Kavraisky V" },
    { "kav6", "Wagner I (Kavraisky VI)" },
    { "kav7", "Kavraisky VII" },
    { "wag1", "Wagner I (Kavraisky VI)" },
    { "wag2", "Wagner II" },
    { "wag4", "Wagner IV" },
    { "wag5", "Wagner V" },
    { "wag6", "Wagner VI" },
    { "mbt_s", "McBryde-Thomas Flat-Polar Sine (No. 1)" },
    { "mbt_fps", "McBryde-Thomas Flat-Pole Sine (No. 2)" },
    { "weren", "Werenskiold I" },
    { "august", "August Epicycloidal" },
    { "bacon", "Bacon Globular" },
    { "fahey", "Fahey" },
    { "fouc", "Foucaut" },
    { "gins", "Ginsburg VIII (TsNIIGAiK)" },
    { "larr", "Larrivee" },
    { "lask", "Laskowski" },
    { "natearth", "Natural Earth" },
    { "natearth2", "Natural Earth 2" },
    { "nell", "Nell" },
    { "nell_h", "Nell-Hammer" },
    { "nicol", "Nicolosi Globular" },
    { "ortel", "Ortelius Oval" },
    { "loxim", "Loximuthal" },
    { "bonne", "Bonne (Werner lat_1=90)" },
    { "ccon", "Central Conic" },
    { "stere", "Stereographic" },
    { "sterea", "Oblique Stereographic Alternative" },
    { "gnom", "Gnomonic" },
    { "ortho", "Orthographic" },
    { "airy", "Airy" },
    { "laea", "Lambert Azimuthal Equal Area" },
    { "aeqd", "Azimuthal Equidistant" },
    { "labrd", "Laborde" },
    { "lcca", "Lambert Conformal Conic Alternative" },
    { "qsc", "Quadrilateralized Spherical Cube" },
    { "gstmerc", "Gauss-Schreiber Transverse Mercator (aka Gauss-Laborde Reunion)" },
    { "apian", "Apian Globular I" },
    { "lcc", "Lambert Conformal Conic" },
    { "eqdc", "Equidistant Conic" },
    { "pconic", "Perspective Conic" },
    { "aea", "Albers Equal Area" },
    { "imw_p", "International Map of the World Polyconic" },
    { "leac", "Lambert Equal Area Conic" },
    { "euler", "Euler" },
    { "murd1", "Murdoch I" },
    { "murd2", "Murdoch II" },
    { "murd3", "Murdoch III" },
    { "tissot", "Tissot" },
    { "vitk1", "Vitkovsky I" },
    { "rpoly", "Rectangular Polyconic" },
    { "wink1", "Winkel I" },
    { "wink2", "Winkel II" },
    { "utm", "Universal Transverse Mercator" },
    };

// Built once by an immediately called lambda. The keys are string_views into the literals of
// KProjectionNames, which have static storage, so they never dangle. emplace leaves a key that is
// already present alone, which is how the first of two equal identifiers wins.
const std::map<std::string_view, const char*> TheProjectionNames = []
    {
    std::map<std::string_view, const char*> names;
    for (const TProjectionName& name: KProjectionNames)
        names.emplace(name.identifier, name.description);
    return names;
    }();

// True for a space and for the control characters tab, line feed, vertical tab, form feed and
// carriage return, the units from '\t' to '\r'.
bool IsProj4Space(uint16_t aUnit) noexcept
    {
    return aUnit == ' ' || (aUnit >= '\t' && aUnit <= '\r');
    }

} // namespace

// A logarithmic look-up in the ordered map; the pointer returned is a static literal, so a caller
// may keep it as long as it likes.
const char* ProjectionDescription(std::string_view aIdentifier) noexcept
    {
    const auto found = TheProjectionNames.find(aIdentifier);
    return found == TheProjectionNames.end() ? nullptr : found->second;
    }

std::string ProjectionNameOfProj4Text(const MString& aText)
    {
    // The key is six units long, which the length test below relies on.
    static const String KProjKey("+proj=");
    // A text shorter than the key cannot hold it, so the search is skipped.
    if (aText.Length() < 6)
        return std::string();
    // Find gives the first occurrence, so a later "+proj=" in the same text is ignored.
    const unsigned key = aText.Find(KProjKey);
    if (key == KNotFound)
        return std::string();
    std::string identifier;
    // Collects units from just after the key until white space or the end of the text. For
    // "+proj=robin +lon_0=0" this gives "robin", which the table turns into "Robinson".
    for (unsigned i = key + KProjKey.Length(); i < aText.Length() && !IsProj4Space(aText[i]); i++)
        {
        // Identifiers are ASCII; anything else names no projection of the table.
        if (aText[i] >= 0x80)
            return std::string();
        identifier.push_back(char(aText[i]));
        }
    // An identifier the table lacks gives an empty result, the same as a text without the key, so
    // callers cannot tell the two apart.
    const char* description = ProjectionDescription(identifier);
    return description ? std::string(description) : std::string();
    }

} // namespace HalvorineCore
