// The text of turn instructions: distances and times in words, in the language of a locale.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/string.h"
#include "mapdata/feature_info.h"
#include "routing/route_profile.h"

namespace HalvorineCore {

class CEngine;
class NavigatorTurn;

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
    /** For a car: a motor vehicle that obeys one-way restrictions. */
    CTurnInstructionBuilder(std::shared_ptr<CEngine> aEngine, const char* aLocale, bool aMetricUnits, bool aAbbreviate);
    CTurnInstructionBuilder(std::shared_ptr<CEngine> aEngine, const char* aLocale, bool aMetricUnits, bool aAbbreviate,
                            const VehicleType& aVehicleType);

    /**
    Metres below 1000 (or yards up to 440) rounded to the rounding step, else to the nearest whole
    unit; kilometres (or miles) below 10 in tenths with the language's decimal separator, written
    as a whole number when the tenths are; from 10 on rounded to a whole number.
    */
    void AppendDistance(double aMetres);
    /**
    Hours, minutes and seconds of the seconds truncated: hours from an hour on, then minutes;
    seconds only below five minutes, and otherwise rounding the minutes. Nothing for less than a
    second (TimeIsWritten).
    */
    void AppendTime(double aSeconds);
    /** Whether AppendTime writes anything: not for less than a second. */
    static bool TimeIsWritten(double aSeconds) { return aSeconds >= 1; }

    /** Metres over seconds as km/h or mph, one decimal below 10; nothing for a time that is not positive. */
    void AppendSpeed(double aMetres, double aSeconds);
    /** "after" and the distance when it is positive, then the time in parentheses when that is. */
    void AppendAfterDistanceAndTime(double aMetres, double aSeconds);
    /**
    The name (abbreviated when abbreviating), with the reference in parentheses after it on roads
    more important than tertiary roads; the reference alone when there is no name.
    */
    void AppendRoadName(FeatureInfo aFeatureInfo, const MString& aName, const MString& aRef);
    /** "stay on" the road, or "continue" when it has no name, with toll, distance and time. */
    void AppendRoadInstruction(FeatureInfo aFeatureInfo, const MString& aName, const MString& aRef, double aMetres, double aSeconds);
    /** The slot of the verb of travel: drive for motor vehicles, go for cyclists, go for walkers. */
    int GoPhraseIndex() const;
    /** The verb of travel, the compass direction of leaving (aUseOutgoing) or arriving, and the road. */
    void AppendDepartInstruction(const NavigatorTurn& aTurn, bool aUseOutgoing);
    /** What to do at the turn: ferry, roundabout exit, turn or motorway exit, then the road and destination. */
    void AppendTurnInstruction(const NavigatorTurn& aTurn);
    /** Appends UTF-8 text. */
    void Append(const std::string& aText);
    /** Ends the text built so far as a sentence: a full stop unless it has one, and a capital first letter. */
    void EndSentence();

    /** The text built so far. */
    const String& Text() const { return m_text; }
    /**
    The step to which distances below 1000 metres (or up to 440 yards) are rounded, 1 at first: with
    a step of 11 or more a distance that rounds to 0 is rounded to tens, then to units.
    */
    void SetRoundingStep(int32_t aStep) { m_roundingStep = aStep; }
    int32_t RoundingStep() const { return m_roundingStep; }
    const std::shared_ptr<CEngine>& Engine() const { return m_engine; }
    const VehicleType& Vehicle() const { return m_vehicleType; }
    bool MetricUnits() const { return m_metricUnits; }

    private:
    void AppendPhrase(int aSlot);
    /** The phrase with a blank before and after it. */
    void AppendSpacedPhrase(int aSlot);
    /** " (", the time, ")" for a time that is written (TimeIsWritten). */
    void AppendTimeInParentheses(double aSeconds);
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
    VehicleType m_vehicleType;
    int32_t m_roundingStep = 1;
    };

} // namespace Router

} // namespace HalvorineCore
