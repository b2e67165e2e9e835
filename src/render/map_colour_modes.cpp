// Colour modes of the map view (night, monochrome and the application's blend sets), run-time
// icons and the choice of an object's icon.

#include "render/map.h"

#include <mutex>

#include "graphics/icons/icon.h"
#include "graphics/paint/blend_style.h"
#include "mapdata/map_object.h"
#include "graphics/icons/icon_list.h"
#include "mapdata/reserved_names.h"
#include "style/map_style.h"
#include "style/object_style.h"

namespace HalvorineCore {

namespace {

constexpr Color KOpaqueWhite = 0xFFFFFFFF;
/** The alpha given to an opaque night colour, so that some of each style's own colour shows through. */
constexpr uint8_t KNightAlpha = 0xBF;
constexpr char KAllLayers[] = "*";

// Keeps the low 24 colour bits and puts aAlpha in the top byte, e.g. 0xFF336699 with 0xBF gives
// 0xBF336699.
Color WithAlpha(Color aColor, uint8_t aAlpha)
    {
    return Color((aColor.Value() & 0x00FFFFFF) | uint32_t(aAlpha) << 24);
    }

BlendStyle NewBlendStyle(const char* aStyles, Color aMain, Color aBorder, Color aText, Color aTextGlow, Color aIcon)
    {
    return BlendStyle { String(aStyles), aMain, aBorder, aText, aTextGlow, aIcon };
    }

// Built only on the first SetMonochrome call that needs it, then kept and reused.
std::shared_ptr<BlendStyleSet> NewMonochromeBlendStyles()
    {
    const Color grey(String("lightgrey+white"));
    auto set = std::make_shared<BlendStyleSet>();
    set->push_back(NewBlendStyle("road/major", 0xFFAAAAAA, 0xFF000000, 0xFF000000, 0xFFFFFFFF, grey));
    set->push_back(NewBlendStyle("road/ path/ railway/ place/ [legend]", 0xFFAAAAAA, 0xFF000000, 0xFF000000, 0xFFFFFFFF, grey));
    set->push_back(NewBlendStyle("place", 0xFFAAAAAA, 0xFF555555, 0xFF000000, 0xFFFFFFFF, 0xFF000000));
    set->push_back(NewBlendStyle("route/", 0xFF000000, 0xFF000000, 0xFF000000, 0xFFFFFFFF, 0xFF000000));
    set->push_back(NewBlendStyle("waterway/", 0xFFAAAAAA, 0xFFAAAAAA, 0xFF000000, 0xFFFFFFFF, 0xFFAAAAAA));
    set->push_back(NewBlendStyle("urban-area", grey, 0, 0, 0, 0));
    set->push_back(NewBlendStyle("outline/ land/minor", 0xFFFFFFFF, 0xFFAAAAAA, 0xFFAAAAAA, 0xFFFFFFFF, 0xFFAAAAAA));
    set->push_back(NewBlendStyle(KAllLayers, 0xFFAAAAAA, 0xFF555555, 0xFF555555, 0xFFFFFFFF, 0xFF555555));
    return set;
    }

} // namespace

// Compares set pointers, not contents: a copy equal to the night set made by SetBlendStyleSet does
// not count as night mode.
bool CMap::NightMode() const
    {
    return m_blendStyles == m_nightBlendStyles;
    }

// Returns the previous state; asking for the state already in force changes nothing and does not
// invalidate the style.
bool CMap::SetNightMode(bool aOn)
    {
    const bool before = NightMode();
    if (aOn == before)
        return before;
    m_blendStyles = aOn ? m_nightBlendStyles : m_plainBlendStyles;
    InvalidateStyle();
    return before;
    }

void CMap::SetNightModeColor(Color aColor)
    {
    if (m_nightBlendStyles && NightModeColor() == aColor)
        return;
    // An opaque colour is given alpha 0xBF, e.g. 0xFF202040 becomes 0xBF202040; a colour that is
    // already translucent is used as it stands.
    const Color night = aColor.Alpha() < 0xFF ? aColor : WithAlpha(aColor, KNightAlpha);
    Color pale = aColor;
    // Mixes the given colour with opaque white at weight 128, giving a paler tone used for icons
    // and glows.
    pale.Blend(KOpaqueWhite, 128);
    // Half the night alpha: with 0xBF the pale tone gets 0x5F.
    const Color halfPale = WithAlpha(pale, night.Alpha() >> 1);

    // Route layers keep their colours; only their icon colour goes.
    auto set = std::make_shared<BlendStyleSet>();
    set->push_back(NewBlendStyle("route/", 0, 0, 0, 0, 0));
    set->push_back(NewBlendStyle("road/ path/ [legend]", halfPale, halfPale, night, halfPale, pale));
    set->push_back(NewBlendStyle(KAllLayers, night, night, night, halfPale, pale));

    // Checked before the new set replaces the old one, because NightMode compares pointers and
    // m_blendStyles would still point at the old set afterwards.
    const bool inUse = m_nightBlendStyles && NightMode();
    m_nightBlendStyles = std::move(set);
    if (inUse)
        {
        // The view follows the new colour at once only when night mode is showing.
        m_blendStyles = m_nightBlendStyles;
        InvalidateStyle();
        }
    }

// Reads back the colour from the all-layers entry and undoes the 0xBF alpha set by
// SetNightModeColor. It dereferences m_nightBlendStyles, so a night set must exist.
Color CMap::NightModeColor() const
    {
    for (const BlendStyle& style: *m_nightBlendStyles)
        if (style.styles == KAllLayers)
            return style.mainColor.Alpha() == KNightAlpha ? WithAlpha(style.mainColor, 0xFF) : style.mainColor;
    // A night set with no all-layers entry gives a default Color.
    return Color();
    }

bool CMap::Monochrome() const
    {
    // False until the monochrome set has been built, whatever m_blendStyles holds.
    return m_monochromeBlendStyles && m_blendStyles == m_monochromeBlendStyles;
    }

bool CMap::SetMonochrome(bool aOn)
    {
    const bool before = Monochrome();
    if (aOn == before)
        return before;
    if (!m_monochromeBlendStyles)
        m_monochromeBlendStyles = NewMonochromeBlendStyles();
    m_blendStyles = aOn ? m_monochromeBlendStyles : m_plainBlendStyles;
    InvalidateStyle();
    return before;
    }

// A given set is copied into a new shared set, so later changes to the caller's set have no
// effect, and NightMode and Monochrome then report false. A null set goes back to the plain set.
// The result tells whether anything changed.
bool CMap::SetBlendStyleSet(const BlendStyleSet* aSet)
    {
    if (aSet)
        {
        if (*aSet == *m_blendStyles)
            return false;
        m_blendStyles = std::make_shared<BlendStyleSet>(*aSet);
        }
    else
        {
        if (m_blendStyles == m_plainBlendStyles)
            return false;
        m_blendStyles = m_plainBlendStyles;
        }
    InvalidateStyle();
    return true;
    }

Color CMap::OutlineColor()
    {
    // These colours are filled in by compiling the style sheet, so compiling comes first.
    CompileStyleSheet(nullptr, false);
    return m_outlineColor;
    }

Color CMap::MapBorderColor()
    {
    CompileStyleSheet(nullptr, false);
    return m_mapBorderColor;
    }

void CMap::LoadIcon(std::unique_ptr<CIcon> aIcon)
    {
    m_customIcons->Load(std::move(aIcon));
    }

void CMap::UnloadIcon(const String& aId)
    {
    std::lock_guard lock(m_customIcons->Mutex());
    m_customIcons->UnloadHelper(aId);
    }

// The icon is chosen in this order: one named by the object's reference attribute among the
// run-time icons, then among the compiled style's icons, then the style's own icon. The colour is
// the style's, unless the object has a colour attribute.
std::shared_ptr<CIcon> CMap::GetIconInfo(Color& aColor, const TObjectStyle& aStyle, const MapObject& aObject)
    {
    CompileStyleSheet(nullptr, false);
    const Text attributes = aObject.StringAttributes();
    std::shared_ptr<CIcon> icon;
    if (aStyle.refAttrib.Length())
        {
        // An object without the attribute takes the style's icon, not one whose id happens to be empty.
        const Text id = attributes.Attribute(aStyle.refAttrib);
        if (id.Length())
            {
            icon = m_customIcons->Find(id);
            if (!icon)
                for (const std::shared_ptr<CIcon>& styleIcon: m_compiledStyle->icons)
                    if (styleIcon && styleIcon->Id() == id)
                        {
                        icon = styleIcon;
                        break;
                        }
            }
        }
    if (!icon)
        icon = aStyle.icon;
    if (!icon)
        return nullptr;

    // Built once, on first use, and shared by all later calls.
    static const String KColorKey(KColorAttribute);
    aColor = aStyle.color;
    // Uses the style's own colour attribute name when it has one, and the common colour key
    // otherwise; an empty value leaves the style colour.
    const Text colorText = attributes.Attribute(aStyle.colorAttrib.Length() ? static_cast<const MString&>(aStyle.colorAttrib) : KColorKey);
    if (colorText.Length())
        aColor = Color(colorText);
    // The text is set on the returned icon object itself, and cleared when the style names no text
    // attribute.
    icon->SetText(aStyle.textAttrib.Length() ? attributes.Attribute(aStyle.textAttrib) : Text());
    return icon;
    }

} // namespace HalvorineCore
