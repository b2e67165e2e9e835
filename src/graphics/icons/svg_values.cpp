#include "graphics/icons/svg_values.h"

#include "core/string.h"

namespace HalvorineCore {

namespace Svg {

namespace {

bool IsListSpace(uint16_t aCode) noexcept
    {
    return aCode == ' ' || aCode == '\t' || aCode == '\r' || aCode == '\n';
    }

} // namespace

void AppendNumberListToArray(std::vector<double>& aArray, const MString& aText)
    {
    const uint16_t* text = aText.Data();
    const unsigned length = aText.Length();
    unsigned position = 0;
    bool afterNumber = false;
    while (position < length)
        {
        const uint16_t code = text[position];
        if (IsListSpace(code))
            {
            position++;
            continue;
            }
        if (code == ',')
            {
            if (!afterNumber)
                throw Result(10);
            afterNumber = false;
            position++;
            continue;
            }
        unsigned end = position;
        while (end < length && !IsListSpace(text[end]) && text[end] != ',')
            end++;
        unsigned used = 0;
        const double value = Text(text + position, end - position).ToDouble(&used);
        if (used != end - position)
            throw Result(10);
        aArray.push_back(value);
        afterNumber = true;
        position = end;
        }
    }

} // namespace Svg

} // namespace HalvorineCore
