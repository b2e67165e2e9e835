// The text of turn instructions: distances and times in words, in the language of a locale.
#pragma once

#include <cstdint>
#include <memory>

#include "core/string.h"

namespace HalvorineCore {

class CEngine;

namespace Router {

/** Every language has this many phrases, in the same order. */
constexpr int KTurnPhraseCount = 59;

/**
The phrases of the language that the locale's first two characters choose, case-sensitively:
"de" German, "fr" French, "es" Spanish, "sv" Swedish, "pt" Portuguese; English for anything
else, a null or empty locale too. The texts are UTF-8 and live as long as the library.
*/
const char* const* TurnInstructions(const char* aLocale);

/**
Builds the text of an instruction by appending phrases, numbers and units to what it holds. Units
are metric (metres and kilometres) or imperial (yards and miles); abbreviated units are always
"m", "km", "yd" and "mi", in every language. A word is singular exactly when its number is 1.
*/
class CTurnInstructionBuilder
    {
    public:
    CTurnInstructionBuilder(std::shared_ptr<CEngine> aEngine, const char* aLocale, bool aMetricUnits, bool aAbbreviate);

    /**
    Metres below 1000 (or yards up to 440) rounded to the rounding step, else to the nearest whole
    unit; kilometres (or miles) below 10 in tenths with the language's decimal separator, written
    as a whole number when the tenths are; from 10 on rounded to a whole number.
    */
    void AppendDistance(double aMetres);
    /**
    Hours, minutes and seconds of the seconds truncated: hours from an hour on, then minutes;
    seconds only below five minutes, and otherwise rounding the minutes. Nothing for 0.
    */
    void AppendTime(double aSeconds);

    /** The text built so far. */
    const String& Text() const { return m_text; }
    /**
    The step to which distances below 1000 metres (or up to 440 yards) are rounded, 1 at first: with
    a step of 11 or more a distance that rounds to 0 is rounded to tens, then to units.
    */
    void SetRoundingStep(int32_t aStep) { m_roundingStep = aStep; }
    int32_t RoundingStep() const { return m_roundingStep; }
    const std::shared_ptr<CEngine>& Engine() const { return m_engine; }

    private:
    void AppendPhrase(int aSlot);
    void AppendAscii(const char* aText);
    void AppendNumber(int64_t aNumber);
    /** The unit's word or abbreviation after a blank: aSingular when aNumber is 1, else aPlural. */
    void AppendUnit(int64_t aNumber, int aSingular, int aPlural, const char* aAbbreviation);
    /** A short distance in metres or yards, rounded to the step. */
    int64_t RoundedToStep(double aValue) const;
    /** Kilometres or miles below 10, in tenths. */
    void AppendTenths(int32_t aTenths, int aSingular, int aPlural, const char* aAbbreviation);
    void AppendWhole(int32_t aNumber, int aSingular, int aPlural, const char* aAbbreviation);

    std::shared_ptr<CEngine> m_engine;
    String m_text;
    const char* const* m_phrases;
    bool m_metricUnits;
    bool m_abbreviate;
    int32_t m_roundingStep = 1;
    };

} // namespace Router

} // namespace HalvorineCore
