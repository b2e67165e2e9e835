// Style sheets through the framework: every change of the view's list of sheets compiles at once
// and is undone when it does not compile; colour modes; styles and map stores for other scales.

#include "framework/framework.h"

#include <utility>

#include "core/outcome.h"
#include "graphics/paint/blend_style.h"
#include "mapdata/dataset/map_data_set.h"
#include "render/map.h"
#include "render/map_store.h"
#include "style/map_style.h"

namespace HalvorineCore {

namespace {


bool IsUsable(const std::shared_ptr<StyleSheetData>& aSheet)
    {
    // A sheet with neither text nor a file name counts as a placeholder. So does a null pointer.
    return aSheet && !(aSheet->text.empty() && aSheet->fileName.empty());
    }

} // namespace

void Framework::ChangeStyleSheet(const std::vector<std::shared_ptr<HalvorineCore::StyleSheetData>>& aSheets,
                                 const std::map<String, String>* aVariables, const HalvorineCore::BlendStyleSet* aBlendStyles)
    {
    // The error location is cleared first, so a failure reports only where the new sheets failed.
    m_style_sheet_error_location = FileLocation();
    if (!m_map)
        return;
    CMap& map = *m_map;
    // The current sheets are saved, and variables and blend styles only when they are being
    // replaced, so a failed compile restores exactly what was changed.
    const std::vector<std::shared_ptr<HalvorineCore::StyleSheetData>> sheets = map.StyleSheets();
    std::map<String, String> variables;
    if (aVariables)
        variables = map.Variables().Variables();
    HalvorineCore::BlendStyleSet blendStyles;
    if (aBlendStyles)
        blendStyles = *map.BlendStyles();

    map.SetLanguage(String(m_locale));
    try
        {
        // The sheets are compiled here; a failure throws and leaves its location in
        // m_style_sheet_error_location.
        map.SetStyleSheetData(&aSheets, aVariables, aBlendStyles, &m_style_sheet_error_location);
        }
    catch (...)
        {
        // During creation there is nothing to go back to: the view's first sheet is still a placeholder.
        if (!sheets.empty() && IsUsable(sheets.front()))
            map.SetStyleSheetData(&sheets, aVariables ? &variables : nullptr, aBlendStyles ? &blendStyles : nullptr, nullptr);
        // The original error is rethrown after the rollback. The rollback passes no error
        // location, so the new sheets' error location is kept.
        throw;
        }
    // Only a successful compile clears the drawn map and reports the style change.
    ClearMapDrawn();
    StyleChanged();
    }

void Framework::ChangeOneStyleSheet(unsigned aIndex, std::shared_ptr<HalvorineCore::StyleSheetData> aSheet)
    {
    std::vector<std::shared_ptr<HalvorineCore::StyleSheetData>> sheets = m_map->StyleSheets();
    // With 3 sheets: index 3 with a sheet appends a fourth, index 3 with null is rejected, and
    // index 1 with null deletes the second sheet.
    if (aIndex == sheets.size() && aSheet)
        sheets.push_back(std::move(aSheet));
    else if (aIndex >= sheets.size())
        throw Result(KErrorInvalidParameter);
    else if (aSheet)
        sheets[aIndex] = std::move(aSheet);
    else
        sheets.erase(sheets.begin() + aIndex);
    // Null variables and blend styles leave both as they are in the map.
    ChangeStyleSheet(sheets, nullptr, nullptr);
    }

Result Framework::SetStyleSheet(const std::vector<std::shared_ptr<HalvorineCore::StyleSheetData>>& aSheets,
                                const std::map<String, String>* aVariables, const HalvorineCore::BlendStyleSet* aBlendStyles)
    {
    return Outcome([&]
        {
        // The blend styles are set here rather than through ChangeStyleSheet, which is given none
        // and so neither replaces nor saves them.
        m_map->SetBlendStyleSet(aBlendStyles);
        ChangeStyleSheet(aSheets, aVariables, nullptr);
        });
    }

Result Framework::SetStyleSheet(const String& aFileName, unsigned aIndex)
    {
    return Outcome([&]
        {
        // Only an existing sheet can be replaced here; adding a sheet goes through
        // AppendStyleSheet.
        if (aIndex >= m_map->StyleSheets().size())
            throw Result(KErrorInvalidParameter);
        ChangeOneStyleSheet(aIndex, std::make_shared<HalvorineCore::StyleSheetData>(aFileName.CreateUtf8String().c_str()));
        });
    }

Result Framework::SetStyleSheet(const char* aText, unsigned aLength, unsigned aIndex)
    {
    return Outcome([&]
        {
        if (aIndex >= m_map->StyleSheets().size())
            throw Result(KErrorInvalidParameter);
        ChangeOneStyleSheet(aIndex, std::make_shared<HalvorineCore::StyleSheetData>(aText, aLength));
        });
    }

Result Framework::SetStyleSheet(std::shared_ptr<HalvorineCore::StyleSheetData> aSheet, unsigned aIndex)
    {
    return Outcome([&]
        {
        // A null sheet is rejected, so this overload can never delete a sheet.
        if (!aSheet || aIndex >= m_map->StyleSheets().size())
            throw Result(KErrorInvalidParameter);
        ChangeOneStyleSheet(aIndex, std::move(aSheet));
        });
    }

Result Framework::ReloadStyleSheet(unsigned aIndex)
    {
    return Outcome([&]
        {
        const std::vector<std::shared_ptr<HalvorineCore::StyleSheetData>>& sheets = m_map->StyleSheets();
        if (aIndex >= sheets.size())
            throw Result(KErrorInvalidParameter);
        // Only sheets loaded from a file can be reloaded; sheets given as text have nothing to
        // read again.
        if (!sheets[aIndex] || sheets[aIndex]->fileName.empty())
            throw Result(KErrorUnimplemented);
        // A new sheet object is built from the same file name, so the file is read again.
        ChangeOneStyleSheet(aIndex, std::make_shared<HalvorineCore::StyleSheetData>(sheets[aIndex]->fileName.c_str()));
        });
    }

Result Framework::AppendStyleSheet(const String& aFileName)
    {
    return Outcome([&]
        {
        auto sheet = std::make_shared<HalvorineCore::StyleSheetData>(aFileName.CreateUtf8String().c_str());
        // Passing the current size as the index makes ChangeOneStyleSheet append the sheet.
        ChangeOneStyleSheet(unsigned(m_map->StyleSheets().size()), std::move(sheet));
        });
    }

Result Framework::AppendStyleSheet(const char* aText, unsigned aLength)
    {
    return Outcome([&]
        {
        auto sheet = std::make_shared<HalvorineCore::StyleSheetData>(aText, aLength);
        ChangeOneStyleSheet(unsigned(m_map->StyleSheets().size()), std::move(sheet));
        });
    }

Result Framework::DeleteStyleSheet(unsigned aIndex)
    {
    return Outcome([&]
        {
        // The first sheet can never be deleted, so the list always keeps its first entry.
        if (aIndex == 0 || aIndex >= m_map->StyleSheets().size())
            throw Result(KErrorInvalidParameter);
        ChangeOneStyleSheet(aIndex, nullptr);
        });
    }

const std::vector<std::shared_ptr<HalvorineCore::StyleSheetData>>& Framework::StyleSheetDataArray() const
    {
    return m_map->StyleSheets();
    }

std::string Framework::StyleSheetText(unsigned aIndex) const
    {
    const std::shared_ptr<HalvorineCore::StyleSheetData> sheet = StyleSheetData(aIndex);
    // An index out of range, or a null sheet, gives empty text.
    return sheet ? sheet->text : std::string();
    }

std::shared_ptr<HalvorineCore::StyleSheetData> Framework::StyleSheetData(unsigned aIndex) const
    {
    const std::vector<std::shared_ptr<HalvorineCore::StyleSheetData>>& sheets = m_map->StyleSheets();
    return aIndex < sheets.size() ? sheets[aIndex] : nullptr;
    }

const std::map<String, String>& Framework::StyleSheetVariables() const
    {
    return m_map->Variables().Variables();
    }

bool Framework::SetNightMode(bool aOn)
    {
    const bool previous = m_map->SetNightMode(aOn);
    // The map is redrawn only when the mode actually changes; the return value is always the
    // previous mode.
    if (previous != aOn)
        {
        ClearMapDrawn();
        StyleChanged();
        }
    return previous;
    }

bool Framework::NightMode() const
    {
    return m_map->NightMode();
    }

Color Framework::SetNightModeColor(Color aColor)
    {
    const Color previous = m_map->NightModeColor();
    // The colour is always stored, but a redraw happens only if night mode is on and the colour
    // differs.
    m_map->SetNightModeColor(aColor);
    if (m_map->NightMode() && aColor != previous)
        {
        ClearMapDrawn();
        StyleChanged();
        }
    return previous;
    }

Color Framework::NightModeColor() const
    {
    return m_map->NightModeColor();
    }

bool Framework::SetMonochrome(bool aOn)
    {
    const bool previous = m_map->SetMonochrome(aOn);
    if (previous != aOn)
        {
        ClearMapDrawn();
        StyleChanged();
        }
    return previous;
    }

bool Framework::Monochrome() const
    {
    return m_map->Monochrome();
    }

HalvorineCore::BlendStyleSet Framework::SetBlendStyle(const HalvorineCore::BlendStyleSet* aBlendStyles)
    {
    HalvorineCore::BlendStyleSet previous = *m_map->BlendStyles();
    // SetBlendStyleSet reports whether anything changed; only then is the map redrawn. The set
    // from before the call is returned either way.
    if (m_map->SetBlendStyleSet(aBlendStyles))
        {
        ClearMapDrawn();
        StyleChanged();
        }
    return previous;
    }

HalvorineCore::BlendStyleSet Framework::BlendStyleSet() const
    {
    return *m_map->BlendStyles();
    }

Color Framework::OutlineColor()
    {
    return m_map->OutlineColor();
    }

Color Framework::MapBorderColor()
    {
    return m_map->MapBorderColor();
    }

std::shared_ptr<CMapStyle> Framework::CreateStyleSheet(double aScale)
    {
    CMap& map = *m_map;
    // The language is set first, so the style is compiled for the framework's locale, using the
    // view's size and parameters at the given scale.
    map.SetLanguage(String(m_locale));
    return CMapStyle::New(map.NewStyleParam(), nullptr, map.Width(), map.Height(), aScale, 0, nullptr, false);
    }

std::vector<StyleSheetRemark> Framework::StyleSheetWarnings()
    {
    CMap& map = *m_map;
    map.SetLanguage(String(m_locale));
    MapStyleParam param = map.NewStyleParam();
    StyleSheetReport report;
    // The report collects remarks while the style is compiled.
    param.report = &report;
    try
        {
        CMapStyle::New(param, nullptr, map.Width(), map.Height(), 0, 0, nullptr, true);
        }
    catch (...)
        {
        // A sheet of the view compiled when it was set; one that fails now, with every section
        // compiled, has said what it could before the fault.
        }
    // Warnings gathered before any failure are still returned.
    return report.warnings;
    }

std::unique_ptr<CMapStore> Framework::NewMapStore(std::shared_ptr<CMapStyle> aStyle, const Rect& aRect, bool aWritableOnly)
    {
    uint32_t generation = 0;
    // The database array and its generation are read together, so the store records which state of
    // the data set it was built from.
    std::shared_ptr<CMapDataBaseArray> dataBases = m_map_data_set->MapDataBaseArray(&generation);
    // aWritableOnly is passed both as given and negated, which selects between writable databases
    // and all of them.
    return std::make_unique<CMapStore>(std::move(dataBases), generation, m_draw_param, std::move(aStyle), KGeometryPurpose, RectFP(aRect),
                                       true, !aWritableOnly, aWritableOnly);
    }

} // namespace HalvorineCore
