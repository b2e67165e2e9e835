// Locale, units and text through the framework: the language of labels and instructions,
// distances and times in words, letter case and abbreviations, and style-sheet variables.

#include "framework/framework.h"

#include "framework/framework_engine.h"
#include "graphics/text/engine.h"
#include "navigation/navigator.h"
#include "render/map.h"
#include "routing/turn_instructions.h"

namespace HalvorineCore {

// Runs under the navigator mutex, because the navigator is reached and reconfigured here.
void Framework::SetLocale(const char* aLocale)
    {
    std::lock_guard navigatorLock(m_navigator_mutex);
    // A null locale counts as the empty one; an unchanged locale returns at once, with no map
    // change or notification.
    const std::string locale = aLocale ? aLocale : "";
    if (locale == m_locale)
        return;
    m_locale = locale;
    m_map->SetLanguage(String(m_locale));
    ApplyMapChanges();
    // There may be no navigator yet; then only the map gets the new language.
    if (m_navigator)
        m_navigator->SetLocale(m_locale.c_str());
    // The picture is not marked out of date: labels take the language at the next drawing.
    StyleChanged();
    }

void Framework::SetMetricUnits(bool aMetric)
    {
    std::lock_guard navigatorLock(m_navigator_mutex);
    // Unlike SetLocale, goes ahead even when the value is unchanged, and raises no StyleChanged.
    m_metric_units = aMetric;
    ApplyMapChanges();
    if (m_navigator)
        m_navigator->SetMetricUnits(aMetric);
    }

void Framework::AppendDistance(MString& aText, double aMetres, bool aAbbreviate) const
    {
    // A new builder per call, so each call uses the locale and units in force at that moment.
    Router::CTurnInstructionBuilder builder(Engine(), m_locale.c_str(), m_metric_units, aAbbreviate);
    builder.AppendDistance(aMetres);
    aText.Append(builder.Text());
    }

String Framework::DistanceToString(double aMetres, bool aAbbreviate) const
    {
    String text;
    AppendDistance(text, aMetres, aAbbreviate);
    return text;
    }

void Framework::AppendTime(MString& aText, double aSeconds) const
    {
    // Times are built with metric set and no abbreviation, whatever the framework's unit setting.
    Router::CTurnInstructionBuilder builder(Engine(), m_locale.c_str(), true, false);
    builder.AppendTime(aSeconds);
    aText.Append(builder.Text());
    }

String Framework::TimeToString(double aSeconds) const
    {
    String text;
    AppendTime(text, aSeconds);
    return text;
    }

void Framework::SetCase(MString& aText, LetterCase aCase) const
    {
    aText.SetCase(aCase, &Engine()->LetterCaseWords());
    }

void Framework::AbbreviatePlacename(MString& aText) const
    {
    aText.Abbreviate(Engine()->Abbreviations(), false);
    }

void Framework::SetStyleSheetVariable(const String& aName, const String& aValue)
    {
    // When the map's setter returns false nothing is cleared and no StyleChanged is raised; the
    // same holds for the integer form.
    if (!m_map->SetStyleSheetVariable(aName, aValue))
        return;
    ClearMapDrawn();
    StyleChanged();
    }

void Framework::SetStyleSheetVariable(const String& aName, int aValue)
    {
    if (!m_map->SetStyleSheetVariable(aName, aValue))
        return;
    ClearMapDrawn();
    StyleChanged();
    }

std::shared_ptr<CEngine> Framework::Engine() const
    {
    return m_framework_engine->m_engine;
    }

} // namespace HalvorineCore
