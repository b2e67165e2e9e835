// Test support for typefaces, fonts and text: the real fonts installed from Debian, small fonts
// made for the tests by fontTools, engines with FreeType, and FreeType's own rendering as the
// oracle for ours.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_OUTLINE_H

#include "core/result.h"
#include "graphics/paint/bitmap.h"
#include "graphics/text/engine.h"
#include "graphics/text/freetype_typeface.h"
#include "support/run_tool.h"
#include "support/unknown_length_stream.h"

namespace HalvorineTest {

// Fonts installed by the set-up script (ttf-bitstream-vera, fonts-dejavu-core, fonts-inter-variable,
// fonts-wqy-microhei).
inline const std::string KVera = "/usr/share/fonts/truetype/ttf-bitstream-vera/Vera.ttf";
inline const std::string KVeraMono = "/usr/share/fonts/truetype/ttf-bitstream-vera/VeraMono.ttf";
inline const std::string KVeraSerif = "/usr/share/fonts/truetype/ttf-bitstream-vera/VeraSe.ttf";
inline const std::string KDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline const std::string KInterRoman = "/usr/share/fonts/truetype/inter-vf/Inter-roman.var.ttf";
inline const std::string KWenQuanYi = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

inline std::vector<uint8_t> ReadFileBytes(const std::string& path)
    {
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

/** An engine that reads fonts through FreeType, with no font loaded. */
inline std::shared_ptr<HalvorineCore::CEngine> NewFontEngine()
    {
    auto engine = std::make_shared<HalvorineCore::CEngine>();
    engine->LoadTypefaceAccessor(std::make_unique<HalvorineCore::CFreeTypeAccessor>());
    return engine;
    }

/**
Small fonts written by fontTools, made once per test program in a folder of their own. Their
glyphs are boxes of 400 × 600 units (upem 1000) on the baseline, q's reaching 200 units below it:
  styled.ttf     family "Fixture", style "bOlD iTaLiC", A q space and no H, x or p; PANOSE 2/5 (serif)
  trio.ttc       three faces "Trio One", "Trio Two", "Trio Three", style "Regular", A each
  variable.ttf   family "Vary", a weight axis with default 400 and named instances Light (100),
                 Regular (400, the default), Bold (700) and Black (900); A
  far.ttf        family "Far", style "Regular"; A, and F with a second box 30 ems up and right
  bitmap.ttf     family "Bitmap": A as an 8 × 8 PNG in an sbix strike, and no outlines at all
*/
class FixtureFonts
    {
    public:
    static const FixtureFonts& Get()
        {
        static const FixtureFonts fonts;
        return fonts;
        }

    std::string Path(const char* name) const { return m_folder + "/" + name; }
    bool Ok() const { return m_ok; }

    private:
    FixtureFonts()
        {
        char folder[] = "/tmp/halvorine-fonts-XXXXXX";
        if (!mkdtemp(folder))
            return;
        m_folder = folder;
        TemporaryFile script(KScript);
        int status = -1;
        const std::string output = RunCommand("/usr/bin/python3 " + script.Path() + " " + m_folder + " 2>&1", &status);
        m_ok = status == 0;
        if (!m_ok)
            ADD_FAILURE() << "fontTools could not make the fixture fonts: " << output;
        }
    ~FixtureFonts()
        {
        if (!m_folder.empty())
            RunCommand("rm -rf " + m_folder);
        }

    static constexpr const char* KScript = R"PY(
import struct
import sys
import zlib
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib.tables.O_S_2f_2 import Panose
from fontTools.ttLib import newTable
from fontTools.ttLib.tables.sbixGlyph import Glyph as SbixGlyph
from fontTools.ttLib.tables.sbixStrike import Strike
from fontTools.ttLib.ttCollection import TTCollection

folder = sys.argv[1]

def box(pen, x0, y0, x1, y1):
    pen.moveTo((x0, y0)); pen.lineTo((x0, y1)); pen.lineTo((x1, y1)); pen.lineTo((x1, y0)); pen.closePath()

def build(family, style, chars, serif_style=11, far=False, axes=None, instances=None):
    fb = FontBuilder(1000, isTTF=True)
    names = ['.notdef'] + ['u%04X' % c for c in chars]
    fb.setupGlyphOrder(names)
    fb.setupCharacterMap({c: 'u%04X' % c for c in chars})
    glyphs = {}
    for name in names:
        pen = TTGlyphPen(None)
        if name != 'u0020':
            box(pen, 100, -200 if name == 'u0071' else 0, 500, 600)
        if far and name == 'u0046':
            box(pen, 30000, 30000, 30400, 30600)
        glyphs[name] = pen.glyph()
    fb.setupGlyf(glyphs)
    fb.setupHorizontalMetrics({name: (600, 0 if name == 'u0020' else 100) for name in names})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({'familyName': family, 'styleName': style})
    panose = Panose()
    for field in ('bFamilyType', 'bSerifStyle', 'bWeight', 'bProportion', 'bContrast', 'bStrokeVariation',
                  'bArmStyle', 'bLetterForm', 'bMidline', 'bXHeight'):
        setattr(panose, field, 0)
    panose.bFamilyType = 2
    panose.bSerifStyle = serif_style
    fb.setupOS2(sTypoAscender=800, sTypoDescender=-200, usWinAscent=800, usWinDescent=200, panose=panose)
    fb.setupPost()
    if axes:
        fb.setupFvar(axes, instances)
        fb.setupGvar({})
    return fb.font

build('Fixture', 'bOlD iTaLiC', [0x41, 0x71, 0x20], serif_style=5).save(folder + '/styled.ttf')
collection = TTCollection()
collection.fonts = [build('Trio ' + n, 'Regular', [0x41]) for n in ('One', 'Two', 'Three')]
collection.save(folder + '/trio.ttc')
build('Vary', 'Regular', [0x41], axes=[('wght', 100, 400, 900, 'Weight')],
      instances=[{'stylename': s, 'location': {'wght': w}} for s, w in
                 (('Light', 100), ('Regular', 400), ('Bold', 700), ('Black', 900))]).save(folder + '/variable.ttf')
build('Far', 'Regular', [0x41, 0x46], far=True).save(folder + '/far.ttf')

def png(size):
    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
    rows = b''.join(b'\x00' + b'\x00\x00\x00\xff' * size for _ in range(size))
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', size, size, 8, 6, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b''))

bitmap = build('Bitmap', 'Regular', [0x41])
strike = Strike(ppem=16, resolution=72)
for name in bitmap.getGlyphOrder():
    strike.glyphs[name] = SbixGlyph(glyphName=name, graphicType='png ', imageData=png(8), originOffsetX=0, originOffsetY=0)
sbix = newTable('sbix')
sbix.version = 1
sbix.flags = 1
sbix.strikes = {16: strike}
bitmap['sbix'] = sbix
del bitmap['glyf']
del bitmap['loca']
bitmap.save(folder + '/bitmap.ttf')
)PY";

    std::string m_folder;
    bool m_ok = false;
    };

/** A FreeType library and a face of its own, apart from any engine's. */
class FreeTypeOracle
    {
    public:
    explicit FreeTypeOracle(const std::string& path, FT_Long faceIndex = 0)
        {
        m_ok = !FT_Init_FreeType(&m_library) && !FT_New_Face(m_library, path.c_str(), faceIndex, &m_face);
        }
    ~FreeTypeOracle()
        {
        if (m_face)
            FT_Done_Face(m_face);
        if (m_library)
            FT_Done_FreeType(m_library);
        }
    FreeTypeOracle(const FreeTypeOracle&) = delete;
    FreeTypeOracle& operator=(const FreeTypeOracle&) = delete;

    bool Ok() const { return m_ok; }
    FT_Face Face() const { return m_face; }

    /** The unhinted advance in pixels at a size given in 64ths, as FT_Get_Advance reports it. */
    double Advance(unsigned code, FT_F26Dot6 size64)
        {
        FT_Set_Char_Size(m_face, size64, size64, 0, 0);
        FT_Fixed advance = 0;
        FT_Get_Advance(m_face, FT_Get_Char_Index(m_face, code), FT_LOAD_NO_HINTING, &advance);
        return double(advance) / 65536;
        }

    /**
    The whole pixels (y down) touched by the control box of the glyph's unscaled outline put through
    the same 16.16 matrix and 26.6 shift as the engine puts it (scale size × 64 / upem, then the
    transform): where FreeType would place its bitmap.
    */
    HalvorineCore::Rect PixelBox(unsigned code, double size, const HalvorineCore::AffineTransform& transform, int dx, int dy)
        {
        const FT_Outline* outline = LoadTransformed(code, size, transform, dx, dy, 0, 0);
        if (!outline)
            return HalvorineCore::Rect();
        FT_BBox box;
        FT_Outline_Get_CBox(outline, &box);
        return HalvorineCore::Rect(int32_t(box.xMin >> 6), int32_t(-box.yMax >> 6), int32_t((box.xMax + 63) >> 6), int32_t((-box.yMin + 63) >> 6));
        }

    /**
    FreeType's own anti-aliased rendering of the same transformed outline, as an 8-bit bitmap
    covering bounds (pixels, y down).
    */
    HalvorineCore::Bitmap Render(unsigned code, double size, const HalvorineCore::AffineTransform& transform, int dx, int dy,
                                 const HalvorineCore::Rect& bounds)
        {
        HalvorineCore::Bitmap bitmap(HalvorineCore::K8BitMonoBitmap, int32_t(bounds.Width()), int32_t(bounds.Height()), 0, nullptr);
        // The bitmap's top-left pixel at the origin of FreeType's upward-growing target.
        FT_Outline* outline = LoadTransformed(code, size, transform, dx, dy, -bounds.min.x * 64, bounds.max.y * 64);
        if (!outline)
            return bitmap;
        FT_Bitmap target {};
        target.rows = unsigned(bounds.Height());
        target.width = unsigned(bounds.Width());
        target.pitch = bitmap.RowBytes();
        target.buffer = bitmap.Data();
        target.num_grays = 256;
        target.pixel_mode = FT_PIXEL_MODE_GRAY;
        FT_Raster_Params params {};
        params.target = &target;
        params.source = outline;
        params.flags = FT_RASTER_FLAG_AA;
        FT_Outline_Render(m_library, outline, &params);
        return bitmap;
        }

    private:
    /** The glyph's unscaled outline transformed as the engine transforms it, then moved by (moveX, moveY) 64ths, y up; null when it does not load. */
    FT_Outline* LoadTransformed(unsigned code, double size, const HalvorineCore::AffineTransform& transform, int dx, int dy, FT_Pos moveX, FT_Pos moveY)
        {
        if (FT_Load_Glyph(m_face, FT_Get_Char_Index(m_face, code), FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP))
            return nullptr;
        const double k = size * 64 / m_face->units_per_EM;
        HalvorineCore::AffineTransform t(k, 0, 0, k, 0, 0);
        t.Concat(transform);
        FT_Matrix matrix;
        matrix.xx = FT_Fixed(HalvorineCore::Round(65536 * t.a));
        matrix.xy = FT_Fixed(HalvorineCore::Round(-65536 * t.c));
        matrix.yx = FT_Fixed(HalvorineCore::Round(-65536 * t.b));
        matrix.yy = FT_Fixed(HalvorineCore::Round(65536 * t.d));
        FT_Outline* outline = &m_face->glyph->outline;
        FT_Outline_Transform(outline, &matrix);
        FT_Outline_Translate(outline, FT_Pos(HalvorineCore::Round(64 * t.tx + dx)) + moveX, FT_Pos(HalvorineCore::Round(-64 * t.ty - dy)) + moveY);
        return outline;
        }

    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
    bool m_ok = false;
    };

/** The coverage at (x, y) of a bitmap whose top-left pixel lies at origin; 0 outside it. */
inline int CoverageAt(const HalvorineCore::BitmapView& bitmap, const HalvorineCore::Point& origin, int x, int y)
    {
    x -= origin.x;
    y -= origin.y;
    if (x < 0 || y < 0 || x >= bitmap.Width() || y >= bitmap.Height())
        return 0;
    return bitmap.Data()[y * bitmap.RowBytes() + x];
    }

/** The glyphs the engine logged since index aFrom, in order: where their bitmaps went, and the bitmaps. */
inline std::vector<HalvorineCore::TLoggedGlyph> LoggedSince(const HalvorineCore::CEngine& aEngine, int aFrom)
    {
    std::vector<HalvorineCore::TLoggedGlyph> glyphs;
    for (int i = aFrom; i != aEngine.GlyphLogIndex(); i = (i + 1) % HalvorineCore::CEngine::KGlyphLogSize)
        glyphs.push_back(aEngine.LoggedGlyph(i));
    return glyphs;
    }

} // namespace HalvorineTest
