// Test support for the SVG reader: attribute lists, documents read from text, and pixels (support/pixels.h).
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/sax.h"
#include "core/stream.h"
#include "core/string.h"
#include "geometry/affine_transform.h"
#include "graphics/context/color_bitmap_context.h"
#include "graphics/icons/svg_reader.h"
#include "graphics/paint/bitmap.h"
#include "graphics/text/engine.h"
#include "support/pixels.h"

namespace HalvorineTest {

/** The attributes of one start tag, as name and value pairs in document order. */
class TestAttributes final: public HalvorineCore::Sax::MAttributes
    {
    public:
    TestAttributes(std::initializer_list<std::pair<const char*, const char*>> pairs)
        {
        for (const auto& [name, value]: pairs)
            m_pairs.emplace_back(HalvorineCore::String(name), HalvorineCore::String(value));
        }

    unsigned Count() const override { return unsigned(m_pairs.size()); }
    void GetUri(HalvorineCore::Text& text, unsigned) const override { text = HalvorineCore::Text(); }
    void GetLocalName(HalvorineCore::Text& text, unsigned) const override { text = HalvorineCore::Text(); }
    void GetQName(HalvorineCore::Text& text, unsigned index) const override
        {
        text = index < m_pairs.size() ? HalvorineCore::Text(m_pairs[index].first) : HalvorineCore::Text();
        }
    void GetValue(HalvorineCore::Text& text, unsigned index) const override
        {
        text = index < m_pairs.size() ? HalvorineCore::Text(m_pairs[index].second) : HalvorineCore::Text();
        }

    private:
    std::vector<std::pair<HalvorineCore::String, HalvorineCore::String>> m_pairs;
    };

/** The outcome of reading a document: the bitmap (null on failure) and where a failure happened. */
struct SvgOutcome
    {
    std::unique_ptr<HalvorineCore::Bitmap> bitmap;
    HalvorineCore::FileLocation location;
    };

/** Reads an SVG document from UTF-8 text at the size asked for (0: the document's), with an engine without fonts unless one is given. */
inline SvgOutcome ReadSvg(const std::string& document, int width = 0, int height = 0,
                          const HalvorineCore::AffineTransform& transform = HalvorineCore::AffineTransform(),
                          std::shared_ptr<HalvorineCore::CEngine> engine = nullptr)
    {
    HalvorineCore::MemoryInputStream stream(reinterpret_cast<const uint8_t*>(document.data()), int64_t(document.size()));
    HalvorineCore::CSvgXmlHandler handler(engine ? std::move(engine) : std::make_shared<HalvorineCore::CEngine>(), width, height);
    SvgOutcome outcome;
    outcome.bitmap = handler.Parse(stream, transform, &outcome.location);
    return outcome;
    }

/** The result code of drawing a document into a 32-bit context of the given size. */
inline HalvorineCore::Result DrawSvg(const std::string& document, int width = 64, int height = 64)
    {
    auto engine = std::make_shared<HalvorineCore::CEngine>();
    HalvorineCore::C32BitColorBitmapGraphicsContext gc(engine, width, height);
    HalvorineCore::MemoryInputStream stream(reinterpret_cast<const uint8_t*>(document.data()), int64_t(document.size()));
    HalvorineCore::CSvgXmlHandler handler(engine, 0, 0);
    HalvorineCore::Result result;
    handler.Parse(result, stream, HalvorineCore::AffineTransform(), gc);
    return result;
    }

} // namespace HalvorineTest
