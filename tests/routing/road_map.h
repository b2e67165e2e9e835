// Test support: small road maps drawn in text. Each letter is a junction or road end, each
// character cell 10 metres square, north up; roads are whatever the test says runs between letters.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "geometry/path.h"
#include "geometry/point.h"

namespace HalvorineTest {

class RoadMap
    {
    public:
    /** 10 metres in 32nds of a metre. */
    static constexpr int32_t KCell = 320;

    explicit RoadMap(std::string_view aDrawing): m_drawing(aDrawing) { }

    /** The position of the letter in map coordinates (y grows northwards). */
    HalvorineCore::Point At(char aLetter) const
        {
        int32_t row = 0;
        int32_t column = 0;
        for (const char c: m_drawing)
            {
            if (c == '\n')
                {
                row++;
                column = 0;
                continue;
                }
            if (c == aLetter)
                return HalvorineCore::Point(column * KCell, -row * KCell);
            column++;
            }
        return HalvorineCore::Point(-1, -1);
        }

    /** The road through the letters in order, as a router hands a stretch to the route builder. */
    HalvorineCore::Contour Road(std::string_view aLetters) const
        {
        HalvorineCore::Contour path;
        for (const char letter: aLetters)
            path.AppendPointEvenIfSame(HalvorineCore::OutlinePoint(At(letter)));
        return path;
        }

    /** The same road as plain points. */
    HalvorineCore::OnCurveContour OnCurveRoad(std::string_view aLetters) const
        {
        HalvorineCore::OnCurveContour path;
        for (const char letter: aLetters)
            path.AppendPointEvenIfSame(At(letter));
        return path;
        }

    private:
    std::string m_drawing;
    };

} // namespace HalvorineTest
