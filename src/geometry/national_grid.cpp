#include "geometry/national_grid.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>

#include "geometry/projection.h"

namespace HalvorineCore {

// Constant-initialised: empty from the moment the library is loaded.
constinit CThreadSafeOrdnanceSurveyProjection CThreadSafeOrdnanceSurveyProjection::s_instance;

CThreadSafeOrdnanceSurveyProjection::~CThreadSafeOrdnanceSurveyProjection() = default;

namespace {

// Destroys the grid projection when the library is unloaded or the process ends.
class CGridProjectionRelease
    {
    public:
    explicit CGridProjectionRelease(std::unique_ptr<Projection>& projection, std::mutex& mutex) noexcept:
        m_projection(projection), m_mutex(mutex)
        {
        }
    ~CGridProjectionRelease()
        {
        std::lock_guard lock(m_mutex);
        m_projection.reset();
        }

    private:
    std::unique_ptr<Projection>& m_projection;
    std::mutex& m_mutex;
    };

} // namespace

Projection* CThreadSafeOrdnanceSurveyProjection::Get()
    {
    std::lock_guard lock(s_instance.m_mutex);
    if (!s_instance.m_projection)
        {
        s_instance.m_projection = std::make_unique<Projection>(String(KBritishNationalGridProj4Text));
        /*
        PROJ keeps objects in statics of its own, made on first use and destroyed at unload in the
        reverse order of their making; freeing a projection after them touches freed memory. The
        release is therefore registered only now, after building the projection made them, so that
        it runs before they go. The holder itself, made at load, is destroyed last, empty.
        */
        static CGridProjectionRelease release(s_instance.m_projection, s_instance.m_mutex);
        }
    return s_instance.m_projection.get();
    }

namespace {

// The 100 km squares, five rows of five, the northernmost row first; there is no I.
constexpr char KSquareLetters[] = "ABCDEFGHJKLMNOPQRSTUVWXYZ";
constexpr int32_t KSquareSize = 100000;     // metres
constexpr int32_t KLargeSquareSize = 500000;
constexpr int KMaxWrittenDigits = 5;

// The index of a letter in KSquareLetters, or -1.
int SquareLetterIndex(uint16_t c) noexcept
    {
    if (c < 'A' || c > 'Z' || c == 'I')
        return -1;
    return c < 'I' ? c - 'A' : c - 'A' - 1;
    }

// Squares of the grid that hold no British land and are given no reference.
bool IsSquareWithoutReference(char first, char second) noexcept
    {
    switch (first)
        {
        case 'S':
            return second == 'A' || second == 'B' || second == 'F' || second == 'G' || second == 'L';
        case 'N':
            return second == 'Q' || second == 'V';
        case 'T':
            return second == 'W';
        default:
            return false;
        }
    }

// The square a reference names, in grid metres; false for an invalid reference.
bool ParseReference(const String& ref, RectFP& square)
    {
    String text;
    for (unsigned i = 0; i < ref.Length(); i++)
        if (ref[i] != ' ')
            {
            const uint16_t c = ref[i];
            text.Append(&c, 1);
            }
    text.SetCase(LetterCase::KUpper);

    const unsigned length = text.Length();
    if (length < 2 || length % 2 != 0)
        return false;
    double east;
    double top;     // the northing of the top edge of the 500 km square's first row
    switch (text[0])
        {
        case 'S': east = 0; top = 400000; break;
        case 'T': east = 500000; top = 400000; break;
        case 'N': east = 0; top = 900000; break;
        case 'O': east = 500000; top = 900000; break;
        case 'H': east = 0; top = 1400000; break;
        case 'J': east = 500000; top = 1400000; break;
        default: return false;
        }
    const int k = SquareLetterIndex(text[1]);
    if (k < 0)
        return false;
    east += (k % 5) * KSquareSize;
    double north = top - (k / 5) * KSquareSize;

    double size = KSquareSize;
    const unsigned half = (length - 2) / 2;
    for (unsigned i = 0; i < half; i++)
        {
        const uint16_t e = text[2 + i];
        const uint16_t n = text[2 + half + i];
        if (e < '0' || e > '9' || n < '0' || n > '9')
            return false;
        size /= 10;
        east += (e - '0') * size;
        north += (n - '0') * size;
        }
    square = RectFP(east, north, east + size, north + size);
    return true;
    }

} // namespace

String UKGridReferenceFromMapPoint(const Point2<double>& p, int digits)
    {
    if (!(p.x >= 0 && p.x < 700000 && p.y >= 0 && p.y < 1300000))
        return String();
    digits = std::clamp(digits, 0, KMaxWrittenDigits);
    const int32_t e = int32_t(p.x);    // truncation is the floor here: both are non-negative
    const int32_t n = int32_t(p.y);

    char first;
    if (e >= KLargeSquareSize)
        first = n >= 2 * KLargeSquareSize ? 'J' : n >= KLargeSquareSize ? 'O' : 'T';
    else
        first = n >= 2 * KLargeSquareSize ? 'H' : n >= KLargeSquareSize ? 'N' : 'S';
    const int column = e % KLargeSquareSize / KSquareSize;
    const int row = n % KLargeSquareSize / KSquareSize;
    const char second = KSquareLetters[(4 - row) * 5 + column];
    if (IsSquareWithoutReference(first, second))
        return String();

    // Two letters, then for each coordinate a space and its first digits of five.
    char text[2 + 2 * (1 + KMaxWrittenDigits) + 1];
    unsigned length = 0;
    text[length++] = first;
    text[length++] = second;
    if (digits > 0)
        for (const int32_t value: { e % KSquareSize, n % KSquareSize })
            {
            text[length++] = ' ';
            int32_t divisor = KSquareSize / 10;
            for (int i = 0; i < digits; i++, divisor /= 10)
                text[length++] = char('0' + value / divisor % 10);
            }
    return String(text, length);
    }

String UKGridReferenceFromDegrees(const Point2<double>& p, int digits)
    {
    if (!(p.x >= -10 && p.x <= 4 && p.y >= 49 && p.y <= 62))
        return String();
    return UKGridReferenceFromMapPoint(CThreadSafeOrdnanceSurveyProjection::Get()->Project(p) * 0.03125, digits);
    }

RectFP MapRectFromUKGridReference(const String& ref)
    {
    RectFP square;
    if (!ParseReference(ref, square))
        return RectFP(-1, -1, -1, -1);
    return square;
    }

Point2<double> MapPointFromUKGridReference(const String& ref)
    {
    RectFP square;
    if (!ParseReference(ref, square))
        return Point2<double>(-1, -1);
    return Point2<double>((square.min.x + square.max.x) / 2, (square.min.y + square.max.y) / 2);
    }

Point2<double> PointInDegreesFromUKGridReference(const String& ref)
    {
    RectFP square;
    if (!ParseReference(ref, square))
        return Point2<double>();
    const Point2<double> centre((square.min.x + square.max.x) / 2, (square.min.y + square.max.y) / 2);
    return CThreadSafeOrdnanceSurveyProjection::Get()->Inverse(centre * 32.0);
    }

} // namespace HalvorineCore
