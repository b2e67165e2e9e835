/*
 * Checks that a variable dictionary keeps each value as its text together with a number read from
 * it, that unknown or null names are not found, and that an expression evaluator built on the
 * dictionary sees its variables as they change.
 */
#include "style/variable_dictionary.h"

#include <gtest/gtest.h>

#include "core/string.h"
#include "mapdata/expression.h"

using namespace HalvorineCore;

TEST(VariableDictionary, ValuesAreTextsWithTheirNumbers)
    {
    VariableDictionary variables;
    variables.Set(String("width"), String("0x10"));
    variables.Set(String("word"), String("abc"));
    variables.Set(String("flag"), String("true"));
    ExpressionValue value;
    ASSERT_TRUE(variables.Find(String("width"), value, nullptr, 0));
    EXPECT_TRUE(value.IsString());
    EXPECT_EQ(value.Text(), String("0x10"));
    // The text "0x10" is read as hexadecimal, giving 16.
    EXPECT_EQ(value.Number(), 16);
    ASSERT_TRUE(variables.Find(String("word"), value, nullptr, 0));
    // A text that is not a number reads as 0.
    EXPECT_EQ(value.Number(), 0);
    EXPECT_FALSE(variables.Find(String("absent"), value, nullptr, 0));
    EXPECT_FALSE(variables.Find(0, value, nullptr, 0));

    // If expressions of style sheets see them.
    const ExpressionEvaluator evaluator(&variables);
    EXPECT_TRUE(evaluator.EvaluateLogical(String("width == 16 and flag")));
    // The evaluator holds the dictionary itself, so a removal shows in the next evaluation.
    variables.Remove(String("flag"));
    EXPECT_FALSE(evaluator.EvaluateLogical(String("flag")));
    }
