/*
 * Builds navigation instructions in one of six languages from turn data. Each language is a table
 * of phrases in the same fixed slots, chosen by the first two letters of the locale, and the named
 * slot constants index every table alike. CTurnInstructionBuilder gathers text in m_text from
 * those phrases and from numbers, rounded distances, times and road names.
 * NavigatorTurn::CreateInstructions drives it: it picks distance bands for the vehicle and the
 * road being left, then gives a departure, continue or turn instruction with an optional following
 * turn. It closes the sentence and then appends the remaining distance and time in brackets. The
 * rounding step must be set before any distance is appended, because RoundedToStep reads it.
 */
#include "routing/turn_instructions.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <utility>

#include <cmath>

#include <fmt/format.h>

#include "geometry/point.h"
#include "graphics/text/engine.h"
#include "routing/navigator_turn.h"
#include "routing/road_type.h"

namespace HalvorineCore::Router {

namespace {

using TPhraseTable = std::array<const char*, KTurnPhraseCount>;

// The table used when the locale is null or matches no other language. Every table must keep the
// same slots in the same order, because the slot constants below index all of them.
constexpr TPhraseTable KEnglishPhrases =
    {{
    "go straight ahead",                                // 0
    "turn slightly right",                              // 1
    "turn right",                                       // 2
    "turn sharp right",                                 // 3
    "turn around where possible",                       // 4
    "turn sharp left",                                  // 5
    "turn left",                                        // 6
    "turn slightly left",                               // 7
    "take the first exit",                              // 8
    "take the second exit",                             // 9
    "take the third exit",                              // 10
    "take the fourth exit",                             // 11
    "take the fifth exit",                              // 12
    "take exit number",                                 // 13
    "enter the roundabout",                             // 14
    "take the next exit",                               // 15
    "you have arrived",                                 // 16
    ".",                                                // 17
    "kilometre",                                        // 18
    "kilometres",                                       // 19
    "metre",                                            // 20
    "metres",                                           // 21
    "mile",                                             // 22
    "miles",                                            // 23
    "yard",                                             // 24
    "yards",                                            // 25
    "for",                                              // 26
    "after",                                            // 27
    "stay on",                                          // 28
    "continue",                                         // 29
    "and",                                              // 30
    "toll",                                             // 31
    "hour",                                             // 32
    "hours",                                            // 33
    "minute",                                           // 34
    "minutes",                                          // 35
    "second",                                           // 36
    "seconds",                                          // 37
    "rerouting...",                                     // 38
    "then",                                             // 39
    "on to",                                            // 40
    "drive",                                            // 41
    "go",                                               // 42
    "go",                                               // 43
    "north",                                            // 44
    "northeast",                                        // 45
    "east",                                             // 46
    "southeast",                                        // 47
    "south",                                            // 48
    "southwest",                                        // 49
    "west",                                             // 50
    "northwest",                                        // 51
    "on",                                               // 52
    "exit at junction",                                 // 53
    "take the exit",                                    // 54
    "to",                                               // 55
    "mph",                                              // 56
    "km/h",                                             // 57
    "take the ferry"                                    // 58
    }};

// Slots 18 to 21 hold the same word for one and for many, so the choice of singular or plural in
// AppendUnit makes no difference here; the same holds in every table but the English one.
constexpr TPhraseTable KGermanPhrases =
    {{
    "fahren Sie geradeaus",                             // 0
    "biegen Sie halb rechts",                           // 1
    "biegen Sie rechts",                                // 2
    "biegen Sie scharf rechts",                         // 3
    "wenn möglich, bitte wenden",                       // 4
    "biegen Sie scharf links",                          // 5
    "biegen Sie links",                                 // 6
    "biegen Sie halb links",                            // 7
    "nehmen Sie die erste Ausfahrt",                    // 8
    "nehmen Sie die zweite Ausfahrt",                   // 9
    "nehmen Sie die dritte Ausfahrt",                   // 10
    "nehmen Sie die vierte Ausfahrt",                   // 11
    "nehmen Sie die fünfte Ausfahrt",                   // 12
    "nehmen Sie Ausfahrt",                              // 13
    "fahren Sie in den Kreisverkehr",                   // 14
    "nehmen Sie die nächste Ausfahrt",                  // 15
    "Sie haben Ihr Ziel erreicht",                      // 16
    ",",                                                // 17
    "km",                                               // 18
    "km",                                               // 19
    "m",                                                // 20
    "m",                                                // 21
    "Meile",                                            // 22
    "Meilen",                                           // 23
    "Elle",                                             // 24
    "Ellen",                                            // 25
    "für",                                              // 26
    "nach",                                             // 27
    "folgen Sie",                                       // 28
    "folgen Sie der Straße",                            // 29
    "und",                                              // 30
    "Maut",                                             // 31
    "Stunde",                                           // 32
    "Stunden",                                          // 33
    "Minute",                                           // 34
    "Minuten",                                          // 35
    "Sekunde",                                          // 36
    "Sekunden",                                         // 37
    "Neuberechnung im Gang...",                         // 38
    "dann",                                             // 39
    "in",                                               // 40
    "fahren Sie",                                       // 41
    "fahren Sie",                                       // 42
    "geh",                                              // 43
    "nach Norden",                                      // 44
    "nach Nordosten",                                   // 45
    "nach Osten",                                       // 46
    "nach Südosten",                                    // 47
    "nach Süden",                                       // 48
    "nach Südwesten",                                   // 49
    "nach Westen",                                      // 50
    "nach Nordwesten",                                  // 51
    "auf",                                              // 52
    "nehmen Sie die Ausfahrt",                          // 53
    "nehmen Sie die Ausfahrt",                          // 54
    "nach",                                             // 55
    "mph",                                              // 56
    "km/h",                                             // 57
    "nehmen Sie die Fähre"                              // 58
    }};

// Slots 41 to 43 share a word, so the vehicle chosen by GoPhraseIndex does not change the
// departure phrase.
constexpr TPhraseTable KFrenchPhrases =
    {{
    "allez tout droit",                                 // 0
    "tournez légèrement à droite",                      // 1
    "tournez à droite",                                 // 2
    "tournez fortement à droite",                       // 3
    "si possible, faites demi-tour",                    // 4
    "tournez fortement à gauche",                       // 5
    "tournez à gauche",                                 // 6
    "tournez légèrement à gauche",                      // 7
    "prenez la première sortie",                        // 8
    "prenez la deuxième sortie",                        // 9
    "prenez la troisième sortie",                       // 10
    "prenez la quatrième sortie",                       // 11
    "prenez la cinquième sortie",                       // 12
    "prenez la sortie numéro",                          // 13
    "entrez dans le giratoire",                         // 14
    "prenez la prochaine sortie",                       // 15
    "vous avez atteint votre destination",              // 16
    ",",                                                // 17
    "km",                                               // 18
    "km",                                               // 19
    "m",                                                // 20
    "m",                                                // 21
    "mile",                                             // 22
    "miles",                                            // 23
    "yard",                                             // 24
    "yards",                                            // 25
    "pour",                                             // 26
    "après",                                            // 27
    "suivez",                                           // 28
    "continuez",                                        // 29
    "et",                                               // 30
    "péage",                                            // 31
    "heure",                                            // 32
    "heures",                                           // 33
    "minute",                                           // 34
    "minutes",                                          // 35
    "seconde",                                          // 36
    "secondes",                                         // 37
    "recalculant l'itinéraire...",                      // 38
    "puis",                                             // 39
    "dans",                                             // 40
    "allez",                                            // 41
    "allez",                                            // 42
    "allez",                                            // 43
    "vers le nord",                                     // 44
    "vers le nord-est",                                 // 45
    "vers l'est",                                       // 46
    "vers le sud-est",                                  // 47
    "vers le sud",                                      // 48
    "vers le sud-ouest",                                // 49
    "vers l'ouest",                                     // 50
    "vers le nord-ouest",                               // 51
    "sur",                                              // 52
    "prenez la sortie",                                 // 53
    "prenez la sortie",                                 // 54
    "vers",                                             // 55
    "mph",                                              // 56
    "km/h",                                             // 57
    "prenez le ferry"                                   // 58
    }};

// As in the French table, slots 41 to 43 share one word.
constexpr TPhraseTable KSpanishPhrases =
    {{
    "siga recto",                                       // 0
    "gire ligeramente a la derecha",                    // 1
    "gire hacia la derecha",                            // 2
    "gire pronunciadamente a la derecha",               // 3
    "cambie de sentido cuando pueda",                   // 4
    "gire pronunciadamente a la izquierda",             // 5
    "gire hacia la izquierda",                          // 6
    "gire ligeramente a la izquierda",                  // 7
    "tome la primera salida",                           // 8
    "tome la segunda salida",                           // 9
    "tome la tercera salida",                           // 10
    "tome la cuarta salida",                            // 11
    "tome la quinta salida",                            // 12
    "tome la salida número",                            // 13
    "entre en la rotonda",                              // 14
    "tome la próxima salida",                           // 15
    "ha llegado a su destino",                          // 16
    ",",                                                // 17
    "km",                                               // 18
    "km",                                               // 19
    "m",                                                // 20
    "m",                                                // 21
    "mile",                                             // 22
    "miles",                                            // 23
    "yard",                                             // 24
    "yards",                                            // 25
    "durante",                                          // 26
    "después de",                                       // 27
    "siga",                                             // 28
    "siga la carretera",                                // 29
    "y",                                                // 30
    "peaje",                                            // 31
    "hora",                                             // 32
    "horas",                                            // 33
    "minuto",                                           // 34
    "minutos",                                          // 35
    "segundo",                                          // 36
    "segundos",                                         // 37
    "recalculando la ruta...",                          // 38
    "luego",                                            // 39
    "en",                                               // 40
    "ve",                                               // 41
    "ve",                                               // 42
    "ve",                                               // 43
    "al norte",                                         // 44
    "al noreste",                                       // 45
    "al este",                                          // 46
    "al sureste",                                       // 47
    "al sur",                                           // 48
    "al suroeste",                                      // 49
    "al oeste",                                         // 50
    "al noroeste",                                      // 51
    "en",                                               // 52
    "tome la salida",                                   // 53
    "tome la salida",                                   // 54
    "hacia",                                            // 55
    "mph",                                              // 56
    "km/h",                                             // 57
    "tome el ferry"                                     // 58
    }};

// Slots 41 to 43 hold a different verb each, for the three vehicle kinds GoPhraseIndex tells
// apart, and slot 39 repeats the word of slot 30.
constexpr TPhraseTable KSwedishPhrases =
    {{
    "kör rakt fram",                                    // 0
    "sväng halvt höger",                                // 1
    "sväng höger",                                      // 2
    "sväng skarpt åt höger",                            // 3
    "om möjligt, gör en U-sväng",                       // 4
    "sväng skarpt åt vänster",                          // 5
    "sväng vänster",                                    // 6
    "sväng halvt vänster",                              // 7
    "ta första avfarten",                               // 8
    "ta andra avfarten",                                // 9
    "ta tredje avfarten",                               // 10
    "ta fjärde avfarten",                               // 11
    "ta femte avfarten",                                // 12
    "ta avfart nummer",                                 // 13
    "kör in i rondellen",                               // 14
    "ta nästa avfarten",                                // 15
    "du har anlänt till din destination",               // 16
    ",",                                                // 17
    "km",                                               // 18
    "km",                                               // 19
    "meter",                                            // 20
    "meter",                                            // 21
    "engelska mil",                                     // 22
    "engelska mil",                                     // 23
    "yard",                                             // 24
    "yards",                                            // 25
    "för",                                              // 26
    "om",                                               // 27
    "följ",                                             // 28
    "fortsätt",                                         // 29
    "och",                                              // 30
    "vägtull",                                          // 31
    "timme",                                            // 32
    "timmar",                                           // 33
    "minut",                                            // 34
    "minuter",                                          // 35
    "sekund",                                           // 36
    "sekunder",                                         // 37
    "rutten räknas om...",                              // 38
    "och",                                              // 39
    "in på",                                            // 40
    "kör",                                              // 41
    "cykla",                                            // 42
    "gå",                                               // 43
    "norrut",                                           // 44
    "nordost",                                          // 45
    "österut",                                          // 46
    "sydost",                                           // 47
    "söderut",                                          // 48
    "sydväst",                                          // 49
    "västerut",                                         // 50
    "nordväst",                                         // 51
    "på",                                               // 52
    "ta avfart",                                        // 53
    "ta avfarten",                                      // 54
    "mot",                                              // 55
    "mph",                                              // 56
    "km/h",                                             // 57
    "ta färjan"                                         // 58
    }};

// Slots 42 and 43 share a word, so cycling and walking read alike at departure.
constexpr TPhraseTable KPortuguesePhrases =
    {{
    "dirija em frente",                                 // 0
    "vire levemente à direita",                         // 1
    "vire à direita",                                   // 2
    "vire à direita, curva fechada",                    // 3
    "quando possível, dê a volta",                      // 4
    "vire à esquerda, curva fechada",                   // 5
    "vire à esquerda",                                  // 6
    "vire levemente à esquerda",                        // 7
    "pegue a primeira saída",                           // 8
    "pegue a segunda saída",                            // 9
    "pegue a terceira saída",                           // 10
    "pegue a quarta saída",                             // 11
    "pegue a quinta saída",                             // 12
    "pegue saída",                                      // 13
    "pegue a rotatória",                                // 14
    "pegue a próxima saída",                            // 15
    "você chegou ao destino",                           // 16
    ",",                                                // 17
    "km",                                               // 18
    "km",                                               // 19
    "m",                                                // 20
    "m",                                                // 21
    "milha",                                            // 22
    "milhas",                                           // 23
    "yard",                                             // 24
    "yards",                                            // 25
    "durante",                                          // 26
    "depois de",                                        // 27
    "siga",                                             // 28
    "continue",                                         // 29
    "e",                                                // 30
    "pedágio",                                          // 31
    "hora",                                             // 32
    "horas",                                            // 33
    "minuto",                                           // 34
    "minutos",                                          // 35
    "segundo",                                          // 36
    "segundos",                                         // 37
    "recalculando a rota...",                           // 38
    "e depois",                                         // 39
    "na",                                               // 40
    "dirija",                                           // 41
    "và",                                               // 42
    "và",                                               // 43
    "para o norte",                                     // 44
    "para nordeste",                                    // 45
    "para o leste",                                     // 46
    "para sudeste",                                     // 47
    "para o sul",                                       // 48
    "para sudoeste",                                    // 49
    "para oeste",                                       // 50
    "para noroeste",                                    // 51
    "na",                                               // 52
    "pegue a saída",                                    // 53
    "pegue a saída",                                    // 54
    "para",                                             // 55
    "mph",                                              // 56
    "km/h",                                             // 57
    "pegue a balsa"                                     // 58
    }};
// The slots of the phrases that distances and times use.
constexpr int KDecimalSeparator = 17;
// Each unit's singular sits in the slot just before its plural; AppendUnit, AppendTenths and
// AppendWhole take them as pairs.
constexpr int KKilometre = 18;
constexpr int KKilometres = 19;
constexpr int KMetre = 20;
constexpr int KMetres = 21;
constexpr int KMile = 22;
constexpr int KMiles = 23;
constexpr int KYard = 24;
constexpr int KYards = 25;
constexpr int KHour = 32;
constexpr int KHours = 33;
constexpr int KMinute = 34;
constexpr int KMinutes = 35;
constexpr int KSecond = 36;
constexpr int KSeconds = 37;

// The slots of the phrases of instructions.
constexpr int KAheadPhrase = 0;
// Slots 8 to 12 hold the first to fifth exits in order, so exit n is KFirstExit + n - 1.
constexpr int KFirstExit = 8;
constexpr int KExitNumber = 13;
constexpr int KEnterRoundabout = 14;
constexpr int KNextExit = 15;
constexpr int KFor = 26;
constexpr int KAfter = 27;
constexpr int KStayOn = 28;
constexpr int KContinue = 29;
constexpr int KAnd = 30;
constexpr int KToll = 31;
constexpr int KOnTo = 40;
constexpr int KDrive = 41;
constexpr int KCycle = 42;
constexpr int KWalk = 43;
// Slots 44 to 51 run round the compass clockwise from north in steps of 45 degrees, so an octant
// from 0 to 7 is added to this slot.
constexpr int KNorth = 44;
constexpr int KOn = 52;
constexpr int KExitAtJunction = 53;
constexpr int KTakeTheExit = 54;
constexpr int KTo = 55;
constexpr int KMph = 56;
constexpr int KKmh = 57;
constexpr int KTakeTheFerry = 58;

// The phrase of each turn type: none, ahead, bear right, right, sharp right, around, sharp left,
// left, bear left.
constexpr int KTurnPhrase[9] = { -1, 0, 1, 2, 3, 4, 5, 6, 7 };

// Feature types compared with a road's FeatureInfo::Type(): the motorway and trunk values pick out
// motorway exits, and types below the tertiary value have their ref shown.
constexpr unsigned KMotorway = 0;
constexpr unsigned KTrunkRoad = 2;
constexpr unsigned KTertiaryRoad = 8;

// Kilometres in one international mile; dividing km/h by it gives mph.
constexpr double KKilometresPerMile = 1.609344;

// Yards per metre and per mile, used by the imperial branch of AppendDistance.
constexpr double KYardsPerMetre = 1.093613298;
constexpr double KYardsPerMile = 1760;

} // namespace

// Compares the first two characters of aLocale with each code, so "de" and "de_DE" both give
// German while "d" or "DE" do not. A null locale gives English. The pointer is to a static table
// and stays valid for the life of the program.
const char* const* TurnInstructions(const char* aLocale)
    {
    static constexpr std::pair<const char*, const TPhraseTable*> KLanguages[] =
        {
        { "de", &KGermanPhrases },
        { "fr", &KFrenchPhrases },
        { "es", &KSpanishPhrases },
        { "sv", &KSwedishPhrases },
        { "pt", &KPortuguesePhrases }
        };
    if (aLocale)
        for (const auto& [code, phrases]: KLanguages)
            if (std::strncmp(aLocale, code, 2) == 0)
                return phrases->data();
    return KEnglishPhrases.data();
    }

namespace {

// The vehicle used by the constructor that takes no vehicle type. Only its access flags are set,
// making it a motor vehicle that obeys one-way rules, so GoPhraseIndex gives the drive phrase and
// roundabout exits are told.
VehicleType Car()
    {
    VehicleType car;
    car.accessFlags = VehicleType::KMotorVehicle | VehicleType::KObeysOneWay;
    return car;
    }

} // namespace

CTurnInstructionBuilder::CTurnInstructionBuilder(std::shared_ptr<CEngine> aEngine, const char* aLocale, bool aMetricUnits,
                                                 bool aAbbreviate):
    CTurnInstructionBuilder(std::move(aEngine), aLocale, aMetricUnits, aAbbreviate, Car())
    {
    }

// The phrase table is chosen once here from the locale; m_engine may be null, which only turns off
// the abbreviation of names.
CTurnInstructionBuilder::CTurnInstructionBuilder(std::shared_ptr<CEngine> aEngine, const char* aLocale, bool aMetricUnits,
                                                 bool aAbbreviate, const VehicleType& aVehicleType):
    m_engine(std::move(aEngine)),
    m_phrases(TurnInstructions(aLocale)),
    m_metricUnits(aMetricUnits),
    m_abbreviate(aAbbreviate),
    m_vehicleType(aVehicleType)
    {
    }

// Metric distances under 1 km are rounded to the step and given in metres, distances up to 10 km
// in tenths of a kilometre, and longer ones in whole kilometres. Imperial distances are given in
// yards up to 440, in tenths of a mile under 10 miles, and in whole miles beyond that.
void CTurnInstructionBuilder::AppendDistance(double aMetres)
    {
    if (m_metricUnits)
        {
        // Traced through with a step of 100: 960 m rounds to 1000 and reads as one kilometre, 2350
        // m gives 24 tenths and reads as 2.4, and 12600 m gives 13 kilometres.
        const int64_t metres = aMetres < 1000 ? RoundedToStep(aMetres) : 0;
        // A distance just short of a kilometre that rounds up to one is a kilometre, not 1000 metres.
        if (aMetres < 1000 && metres >= 1000)
            AppendTenths(10, KKilometre, KKilometres, "km");
        else if (aMetres < 1000)
            {
            AppendNumber(metres);
            AppendUnit(metres, KMetre, KMetres, "m");
            }
        else if (aMetres < 10000)
            AppendTenths(SaturatedTruncate(aMetres / 100 + 0.5), KKilometre, KKilometres, "km");
        else
            AppendWhole(SaturatedTruncate(aMetres / 1000 + 0.5), KKilometre, KKilometres, "km");
        return;
        }
    // Traced through: 1000 m is about 1093.6 yards, which is over 440, and about 0.62 miles, so 6
    // tenths after adding a half and truncating; it reads as 0, the separator and 6, with the
    // plural unit.
    const double yards = aMetres * KYardsPerMetre;
    const double miles = yards / KYardsPerMile;
    if (yards <= 440)
        {
        const int64_t rounded = RoundedToStep(yards);
        AppendNumber(rounded);
        AppendUnit(rounded, KYard, KYards, "yd");
        }
    else if (miles < 10)
        AppendTenths(SaturatedTruncate(miles * 10 + 0.5), KMile, KMiles, "mi");
    else
        AppendWhole(SaturatedTruncate(miles + 0.5), KMile, KMiles, "mi");
    }

// Seconds are shown only when the whole time is under five minutes; otherwise 30 seconds or more
// round the time up by a minute and fewer are dropped. Traced through: 125 s gives "2 minutes 5
// seconds", 330 s rounds to 360 and gives "6 minutes", and from one hour up the minutes are always
// written, so 7200 s gives "2 hours 0 minutes". A time of zero writes nothing.
void CTurnInstructionBuilder::AppendTime(double aSeconds)
    {
    int64_t total = SaturatedTruncate(aSeconds);
    int64_t seconds = total % 60;
    int64_t minutes = total / 60 % 60;
    const bool showSeconds = seconds > 0 && total < 3600 && minutes < 5;
    // Rounding up to the next minute carries into the hour, so that 7199 s is 2 hours and not 1
    // hour 60 minutes.
    if (!showSeconds && seconds >= 30)
        {
        total += 60 - seconds;
        seconds = 0;
        minutes = total / 60 % 60;
        }
    bool written = false;
    if (total >= 3600)
        {
        AppendNumber(total / 3600);
        AppendAscii(" ");
        AppendPhrase(total < 7200 ? KHour : KHours);
        written = true;
        }
    if (total >= 3600 || minutes > 0)
        {
        if (written)
            AppendAscii(" ");
        AppendNumber(minutes);
        AppendAscii(" ");
        AppendPhrase(minutes == 1 ? KMinute : KMinutes);
        written = true;
        }
    if (showSeconds)
        {
        if (written)
            AppendAscii(" ");
        AppendNumber(seconds);
        AppendAscii(" ");
        AppendPhrase(seconds == 1 ? KSecond : KSeconds);
        }
    }

// Metres per second times 3.6 is km/h, and the imperial figure divides that by the kilometres in a
// mile. Traced through: 1000 m in 100 s is 36 km/h, or about 22 mph; below 10 one decimal is kept,
// as in "7.2 km/h". The form !(aSeconds > 0) also turns away NaN.
void CTurnInstructionBuilder::AppendSpeed(double aMetres, double aSeconds)
    {
    if (!(aSeconds > 0))
        return;
    double speed = aMetres / aSeconds * 3.6;
    if (!m_metricUnits)
        speed /= KKilometresPerMile;
    // The speed unit comes from the phrase table even when abbreviating, unlike distance units.
    const char* unit = m_phrases[m_metricUnits ? KKmh : KMph];
    Append(speed < 10 ? fmt::format("{:.1f} {}", speed, unit) : fmt::format("{:.0f} {}", speed, unit));
    }

// "after" and the distance are written only for a positive distance; whether the time appears is
// left to AppendTimeInParentheses.
void CTurnInstructionBuilder::AppendAfterDistanceAndTime(double aMetres, double aSeconds)
    {
    if (aMetres > 0)
        {
        AppendPhrase(KAfter);
        AppendAscii(" ");
        AppendDistance(aMetres);
        }
    AppendTimeInParentheses(aSeconds);
    }

void CTurnInstructionBuilder::AppendTimeInParentheses(double aSeconds)
    {
    // TimeIsWritten decides whether the time appears; when it does, it follows a space and sits in
    // parentheses.
    if (TimeIsWritten(aSeconds))
        {
        AppendAscii(" (");
        AppendTime(aSeconds);
        AppendAscii(")");
        }
    }

// An empty name gives just the ref, which may itself be empty; abbreviation needs both the setting
// and an engine.
void CTurnInstructionBuilder::AppendRoadName(FeatureInfo aFeatureInfo, const MString& aName, const MString& aRef)
    {
    if (aName.Length() == 0)
        {
        m_text.Append(aRef);
        return;
        }
    if (m_abbreviate && m_engine)
        {
        // The name is copied before it is abbreviated, so aName is left as it was.
        String name(aName);
        name.Abbreviate(m_engine->Abbreviations(), false);
        m_text.Append(name);
        }
    else
        m_text.Append(aName);
    // Lesser roads are known by their names; the numbers of main roads are worth giving.
    if (aRef.Length() != 0 && aFeatureInfo.Type() < KTertiaryRoad)
        {
        AppendAscii(" (");
        m_text.Append(aRef);
        AppendAscii(")");
        }
    }

// Reads as "stay on" plus the road when the road has a name or ref, else as "continue". A toll
// road adds the toll phrase in parentheses, a positive distance adds "for" and the distance, and
// the time comes last if it is written.
void CTurnInstructionBuilder::AppendRoadInstruction(FeatureInfo aFeatureInfo, const MString& aName, const MString& aRef,
                                                    double aMetres, double aSeconds)
    {
    if (aName.Length() != 0 || aRef.Length() != 0)
        {
        AppendPhrase(KStayOn);
        AppendAscii(" ");
        AppendRoadName(aFeatureInfo, aName, aRef);
        }
    else
        AppendPhrase(KContinue);
    if (aFeatureInfo.Toll())
        {
        AppendAscii(" (");
        AppendPhrase(KToll);
        AppendAscii(")");
        }
    if (aMetres > 0)
        {
        AppendSpacedPhrase(KFor);
        AppendDistance(aMetres);
        }
    AppendTimeInParentheses(aSeconds);
    }

// The motor flag is tested first, so a vehicle with both the motor and the bicycle flag gets the
// drive phrase; a vehicle with neither flag gets the walk phrase.
int CTurnInstructionBuilder::GoPhraseIndex() const
    {
    if (m_vehicleType.accessFlags & VehicleType::KMotorVehicle)
        return KDrive;
    if (m_vehicleType.accessFlags & VehicleType::KBicycle)
        return KCycle;
    return KWalk;
    }

void CTurnInstructionBuilder::AppendDepartInstruction(const NavigatorTurn& aTurn, bool aUseOutgoing)
    {
    AppendPhrase(GoPhraseIndex());
    AppendAscii(" ");
    // Adding 22.5 centres each 45-degree octant on its compass point. Traced through: 30 degrees
    // becomes 52.5, octant 1, northeast; 350 becomes 372.5, which fmod brings to 12.5, octant 0,
    // north; -10 also gives 12.5.
    double direction = std::fmod((aUseOutgoing ? aTurn.outDirection : aTurn.inDirection) + 22.5, 360);
    if (direction < 0)
        direction += 360;
    // A NaN direction, or one that rounding carries to 360, still names a point of the compass.
    const int octant = direction >= 0 && direction < 360 ? int(direction / 45) : 0;
    AppendPhrase(KNorth + std::min(octant, 7));
    // The road named is the one in the direction chosen: the outgoing road's name and ref, or the
    // incoming road's.
    const String& name = aUseOutgoing ? aTurn.toName : aTurn.fromName;
    const String& ref = aUseOutgoing ? aTurn.toRef : aTurn.fromRef;
    if (name.Length() != 0 || ref.Length() != 0)
        {
        AppendSpacedPhrase(KOn);
        AppendRoadName(aUseOutgoing ? aTurn.toRouteInfo : aTurn.fromRouteInfo, name, ref);
        }
    }

// Ferries take their own phrase and skip everything else, ending with the destination when there
// is one. Roundabout states 1, 2 and 3 are told with roundabout phrases only for motor vehicles;
// every other case uses the turn type's phrase, and motorway exits are named as exits.
void CTurnInstructionBuilder::AppendTurnInstruction(const NavigatorTurn& aTurn)
    {
    const unsigned toType = aTurn.toRouteInfo.Type();
    if (toType == KVehicularFerry || toType == KPassengerFerry)
        {
        AppendPhrase(KTakeTheFerry);
        if (aTurn.destination.Length() != 0)
            {
            AppendSpacedPhrase(KTo);
            m_text.Append(aTurn.destination);
            }
        return;
        }

    // Walkers and cyclists are told which way to turn at each arm of a roundabout.
    const bool motorVehicle = (m_vehicleType.accessFlags & VehicleType::KMotorVehicle) != 0;
    // Exits 1 to 5 have phrases of their own; any other number, zero and negatives included, is
    // written after the exit-number phrase.
    auto appendExit = [this](int32_t aExit)
        {
        if (aExit >= 1 && aExit <= 5)
            AppendPhrase(KFirstExit + aExit - 1);
        else
            Append(fmt::format("{} {}", m_phrases[KExitNumber], aExit));
        };
    // State 1 reads as entering the roundabout and taking the exit, state 2 as the exit alone, and
    // state 3 as the next exit.
    if (motorVehicle && aTurn.roundaboutState == 1)
        {
        AppendPhrase(KEnterRoundabout);
        AppendAscii(" ");
        AppendPhrase(KAnd);
        AppendAscii(" ");
        appendExit(aTurn.exitNumber);
        }
    else if (motorVehicle && aTurn.roundaboutState == 2)
        appendExit(aTurn.exitNumber);
    else if (motorVehicle && aTurn.roundaboutState == 3)
        AppendPhrase(KNextExit);
    else
        {
        const FeatureInfo from = aTurn.fromRouteInfo;
        // A motorway exit means turning off the major road from a one-way road of the motorway or
        // trunk type.
        const bool motorwayExit = aTurn.turnOffMajorRoad && from.OneWay() && (from.Type() == KMotorway || from.Type() == KTrunkRoad);
        const bool junctionNamed = aTurn.junctionName.Length() != 0 || aTurn.junctionRef.Length() != 0;
        const int exitPhrase = junctionNamed ? KExitAtJunction : KTakeTheExit;
        // Turn types outside 0 to 8 get no phrase, and so does type 0, which KTurnPhrase maps to
        // -1.
        int phrase = aTurn.turnType >= 0 && aTurn.turnType <= 8 ? KTurnPhrase[aTurn.turnType] : -1;
        // On a motorway exit, going ahead or bearing to either side (phrases 0, 1 and 7) reads as
        // taking the exit, using the junction phrase when the junction has a name or ref; sharper
        // turns keep their own phrase.
        if (motorwayExit && (phrase == KAheadPhrase || phrase == 1 || phrase == 7))
            phrase = exitPhrase;
        if (phrase >= 0)
            AppendPhrase(phrase);
        // The junction's ref and name are added on any motorway exit that has either of them, with
        // a comma between when both are present, whatever phrase came before.
        if (motorwayExit && junctionNamed)
            {
            AppendAscii(" ");
            m_text.Append(aTurn.junctionRef);
            if (aTurn.junctionRef.Length() != 0 && aTurn.junctionName.Length() != 0)
                AppendAscii(", ");
            m_text.Append(aTurn.junctionName);
            }
        }

    // The new road is named only when it has a name or ref and differs from the road being left in
    // at least one of the two.
    if ((aTurn.toName.Length() != 0 || aTurn.toRef.Length() != 0) &&
        (aTurn.toName.Compare(aTurn.fromName) != 0 || aTurn.toRef.Compare(aTurn.fromRef) != 0))
        {
        AppendSpacedPhrase(KOnTo);
        AppendRoadName(aTurn.toRouteInfo, aTurn.toName, aTurn.toRef);
        }
    if (aTurn.destination.Length() != 0)
        {
        AppendSpacedPhrase(KTo);
        m_text.Append(aTurn.destination);
        }
    }

void CTurnInstructionBuilder::Append(const std::string& aText)
    {
    m_text.Append(String(aText));
    }

// A full stop is added unless the text already ends with one, so text ending in "..." gets no
// further stop; empty text gets none. The whole text is then put in sentence case.
void CTurnInstructionBuilder::EndSentence()
    {
    if (m_text.Length() != 0 && m_text.Data()[m_text.Length() - 1] != '.')
        AppendAscii(".");
    m_text.SetSentenceCase();
    }

// aSlot must be below KTurnPhraseCount; no check is made here.
void CTurnInstructionBuilder::AppendPhrase(int aSlot)
    {
    AppendAscii(m_phrases[aSlot]);
    }

// Used where a phrase sits between two other pieces of text, as in "stay on X for 2 km".
void CTurnInstructionBuilder::AppendSpacedPhrase(int aSlot)
    {
    AppendAscii(" ");
    AppendPhrase(aSlot);
    AppendAscii(" ");
    }

void CTurnInstructionBuilder::AppendAscii(const char* aText)
    {
    m_text.Append(String(aText));
    }

// Plain decimal digits with no grouping; a negative number keeps its minus sign.
void CTurnInstructionBuilder::AppendNumber(int64_t aNumber)
    {
    AppendAscii(std::to_string(aNumber).c_str());
    }

// Abbreviations are fixed ASCII and the same in every language; full words take the singular only
// for exactly 1, so 0 takes the plural.
void CTurnInstructionBuilder::AppendUnit(int64_t aNumber, int aSingular, int aPlural, const char* aAbbreviation)
    {
    AppendAscii(" ");
    if (m_abbreviate)
        AppendAscii(aAbbreviation);
    else
        AppendPhrase(aNumber == 1 ? aSingular : aPlural);
    }

// Rounds to the nearest multiple of the step. When that gives 0, steps of 11 or more fall back to
// tens, and any step then falls back to whole units, so a short distance reads as zero only when
// it is under half a unit. Traced with a step of 100: 260 gives 300; 40 gives 0, then tens give
// 40; 3 gives 0 twice, then 3. With a step of 25, 10 gives 0 and goes straight to 10. A step of 0
// rounds to whole units.
int64_t CTurnInstructionBuilder::RoundedToStep(double aValue) const
    {
    const int64_t step = m_roundingStep;
    int64_t rounded = step ? SaturatedRound(aValue / double(step)) * step : 0;
    if (step >= 11 && rounded == 0)
        rounded = int64_t(SaturatedRound(aValue / 10)) * 10;
    if (rounded == 0)
        rounded = SaturatedRound(aValue);
    return rounded;
    }

// aTenths is the quantity counted in tenths: 24 reads as 2, the separator and 4, while whole
// numbers such as 10 or 20 drop the fraction and take the unit for 1 or 2.
void CTurnInstructionBuilder::AppendTenths(int32_t aTenths, int aSingular, int aPlural, const char* aAbbreviation)
    {
    AppendNumber(aTenths / 10);
    if (aTenths % 10 == 0)
        {
        AppendUnit(aTenths / 10, aSingular, aPlural, aAbbreviation);
        return;
        }
    // The separator is slot 17: "." in English and "," in the other tables.
    AppendPhrase(KDecimalSeparator);
    AppendNumber(aTenths % 10);
    // A fraction always takes the plural.
    AppendUnit(0, aSingular, aPlural, aAbbreviation);
    }

// For whole quantities; the unit follows the number's own count.
void CTurnInstructionBuilder::AppendWhole(int32_t aNumber, int aSingular, int aPlural, const char* aAbbreviation)
    {
    AppendNumber(aNumber);
    AppendUnit(aNumber, aSingular, aPlural, aAbbreviation);
    }

} // namespace HalvorineCore::Router

namespace HalvorineCore {

namespace {

// Phrase slots for the states told by a fixed phrase, and for joining a following turn.
constexpr int KArrivedPhrase = 16;
constexpr int KTurnRoundPhrase = 4;
constexpr int KReRoutingPhrase = 38;
constexpr int KThenPhrase = 39;
/** A following turn this near is told with "then". */
constexpr double KThenDistance = 25;

/** Distances (metres) within which a turn counts as near or middle, and the step to which spoken distances are rounded. */
class TDistanceBands
    {
    public:
    double near;
    double far;
    int32_t roundingStep;
    };

// The bands depend on the vehicle and, for motor vehicles, on the type of road being left; most
// imperial bands are the metric figures taken as yards or miles and converted to metres. Motor
// vehicles on other road types, and vehicles with none of the three flags, take the last line.
TDistanceBands DistanceBands(const VehicleType& aVehicle, FeatureInfo aFromRoad, bool aMetric)
    {
    // Yards and miles in metres.
    constexpr double KMetresPerYard = 0.9144;
    constexpr double KMetresPerMile = 1609.344;
    const uint32_t flags = aVehicle.accessFlags;
    if (flags & VehicleType::KMotorVehicle)
        {
        switch (aFromRoad.Type())
            {
            // Traced for a car on a motorway in metric units: a turn more than 3000 m away is
            // level 0, one more than 300 m away level 1, and a nearer one level 2; distances are
            // rounded to 100 m.
            case 0: case 2: // motorway, trunk road
                return aMetric ? TDistanceBands { 300, 3000, 100 } : TDistanceBands { 300 * KMetresPerYard, 2 * KMetresPerMile, 100 };
            case 1: case 3: case 4: // their links, primary road
                return aMetric ? TDistanceBands { 100, 1000, 100 } : TDistanceBands { 100 * KMetresPerYard, 0.5 * KMetresPerMile, 100 };
            default:
                break;
            }
        }
    else if (flags & VehicleType::KBicycle)
        return aMetric ? TDistanceBands { 50, 200, 25 } : TDistanceBands { 50 * KMetresPerYard, 200 * KMetresPerYard, 25 };
    else if (flags & VehicleType::KPedestrian)
        return aMetric ? TDistanceBands { 8, 50, 5 } : TDistanceBands { 8, 50 * KMetresPerYard, 5 };
    return aMetric ? TDistanceBands { 50, 500, 100 } : TDistanceBands { 50 * KMetresPerYard, 500 * KMetresPerYard, 100 };
    }

} // namespace

// Returns the instruction text for this turn and, when aDistanceLevel is given, writes the
// distance level through it: 0 far, 1 middle, 2 near. Without a route or a position it returns
// empty text with level 0; arrival, turning round and rerouting each give a fixed phrase.
String NavigatorTurn::CreateInstructions(std::shared_ptr<CEngine> aEngine, const RouteProfile& aProfile, const char* aLocale,
                                         bool aMetricUnits, bool aAbbreviatedUnits, int* aDistanceLevel, NavigationState aState,
                                         const NavigatorTurn* aContinuation, double aDistanceToDestination,
                                         double aTimeToDestination) const
    {
    if (aDistanceLevel)
        *aDistanceLevel = 0;
    if (aState == NavigationState::KNoRoute || aState == NavigationState::KNoPosition)
        return String();

    const char* const* phrases = Router::TurnInstructions(aLocale);
    // Fixed phrases are put in sentence case, with a full stop unless aFullStop is false.
    auto phrase = [phrases](int aSlot, bool aFullStop)
        {
        String text(phrases[aSlot]);
        if (aFullStop)
            text.Append(String("."));
        text.SetSentenceCase();
        return text;
        };
    if (aState == NavigationState::KArrived)
        return phrase(KArrivedPhrase, true);
    if (aState == NavigationState::KTurnRound)
        return phrase(KTurnRoundPhrase, true);
    // The rerouting phrase gets no full stop, since every table ends it with "...".
    if (aState == NavigationState::KReRouting)
        return phrase(KReRoutingPhrase, false);

    // The bands follow the road being left, fromRouteInfo, not the road turned into.
    TDistanceBands bands = DistanceBands(aProfile.vehicleType, fromRouteInfo, aMetricUnits);
    // The comparisons are strict, so a distance exactly equal to the far band is level 1.
    const int level = distance > bands.far ? 0 : distance > bands.near ? 1 : 2;
    if (aDistanceLevel)
        *aDistanceLevel = level;

    Router::CTurnInstructionBuilder text(std::move(aEngine), aLocale, aMetricUnits, aAbbreviatedUnits, aProfile.vehicleType);
    text.SetRoundingStep(bands.roundingStep);
    // A departure names the direction and the road to take. A turn beyond the far band, or a turn
    // of type 0, tells the user to stay on the current road for the distance. Otherwise the turn
    // itself is given, led by "after" and the distance when it is in the middle band.
    if (aState == NavigationState::KDeparture)
        text.AppendDepartInstruction(*this, true);
    else if (distance > bands.far || turnType == 0)
        text.AppendRoadInstruction(fromRouteInfo, fromName, fromRef, distance, -1);
    else
        {
        // In the middle band the distance is given only when it is more than half the rounding
        // step.
        if (level == 1 && distance > bands.roundingStep / 2.0)
            {
            text.AppendAfterDistanceAndTime(distance, -1);
            text.Append(" ");
            }
        text.AppendTurnInstruction(*this);
        // A following turn within KThenDistance is joined with "then", except after a roundabout
        // instruction or when the following turn has type 0.
        if (aContinuation && roundaboutState == 0 && aContinuation->turnType != 0 && aContinuation->distance <= KThenDistance)
            {
            // "then" is spaced on both sides by hand, because the next turn phrase follows it
            // directly.
            text.Append(std::string(" ") + phrases[KThenPhrase] + " ");
            text.AppendTurnInstruction(*aContinuation);
            }
        }
    // The sentence is closed before the summary, so the bracketed part gets no stop or case change
    // of its own.
    text.EndSentence();

    // Traced through: with a step of 100, a destination 37 m away would round to 40 by way of
    // tens; with the step set to 1 it reads as 37.
    if (aDistanceToDestination > 0 && aTimeToDestination > 0)
        {
        if (aDistanceToDestination < text.RoundingStep())
            text.SetRoundingStep(1);
        text.Append("\n[");
        text.AppendDistance(aDistanceToDestination);
        if (Router::CTurnInstructionBuilder::TimeIsWritten(aTimeToDestination))
            {
            text.Append("; ");
            text.AppendTime(aTimeToDestination);
            }
        text.Append("]");
        }
    return text.Text();
    }

// Stores the instructions with no following turn and with zero distance and time to the
// destination, so no bracketed summary is added.
void NavigatorTurn::SetInstructions(std::shared_ptr<CEngine> aEngine, const RouteProfile& aProfile, const char* aLocale,
                                    bool aMetricUnits, bool aAbbreviatedUnits, int* aDistanceLevel, NavigationState aState)
    {
    instructions = CreateInstructions(std::move(aEngine), aProfile, aLocale, aMetricUnits, aAbbreviatedUnits, aDistanceLevel, aState,
                                      nullptr, 0, 0);
    }

} // namespace HalvorineCore
