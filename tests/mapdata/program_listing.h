// Test support: compiled programs written out as text.
#pragma once

#include <cstdio>
#include <string>

#include "mapdata/rpn_expression.h"

namespace HalvorineTest {

/** The operations of a program, written as "type(number)" or "type(number,string)" for the operand types and "type" for the rest. */
inline std::string Listing(const HalvorineCore::RpnExpression& aProgram)
    {
    std::string listing;
    for (const HalvorineCore::ExpressionOp& op: aProgram)
        {
        if (!listing.empty())
            listing += ' ';
        const int type = int(op.Type());
        listing += std::to_string(type);
        if (type <= 2 || (type >= 35 && type <= 37))
            {
            char number[32];
            std::snprintf(number, sizeof number, "(%g", op.Number());
            listing += number;
            if (op.String().Length())
                listing += "," + op.String().CreateUtf8String();
            listing += ')';
            }
        }
    return listing;
    }

} // namespace HalvorineTest
