// Checked reading of JSON that comes from outside (a web service's replies): every accessor checks
// the type of what it reads and throws KErrorCorrupt where the document is not as expected.
#pragma once

#include <cstdint>
#include <string>

#include <rapidjson/document.h>

#include "core/result.h"

namespace HalvorineCore::JsonReading {

using JsonValue = rapidjson::Value;

/** Parses aText into aDocument iteratively: a text nested deep enough would overflow the stack of the recursive parser. */
inline void Parse(rapidjson::Document& aDocument, const std::string& aText)
    {
    aDocument.Parse<rapidjson::kParseIterativeFlag>(aText.data(), aText.size());
    if (aDocument.HasParseError())
        throw Result(KErrorCorrupt);
    }

/** The member aName of the object aObject, which must be there. */
inline const JsonValue& Member(const JsonValue& aObject, const char* aName)
    {
    if (!aObject.IsObject())
        throw Result(KErrorCorrupt);
    const auto found = aObject.FindMember(aName);
    if (found == aObject.MemberEnd())
        throw Result(KErrorCorrupt);
    return found->value;
    }

/** The member aName of the object aObject, or null when it is not there. */
inline const JsonValue* OptionalMember(const JsonValue& aObject, const char* aName)
    {
    if (!aObject.IsObject())
        throw Result(KErrorCorrupt);
    const auto found = aObject.FindMember(aName);
    return found == aObject.MemberEnd() ? nullptr : &found->value;
    }

inline double Number(const JsonValue& aValue)
    {
    if (!aValue.IsNumber())
        throw Result(KErrorCorrupt);
    return aValue.GetDouble();
    }

inline int64_t Integer(const JsonValue& aValue)
    {
    if (!aValue.IsInt64())
        throw Result(KErrorCorrupt);
    return aValue.GetInt64();
    }

inline const JsonValue& Array(const JsonValue& aValue)
    {
    if (!aValue.IsArray())
        throw Result(KErrorCorrupt);
    return aValue;
    }

/** A string's characters up to its first NUL, if it holds one. */
inline const char* StringOf(const JsonValue& aValue)
    {
    if (!aValue.IsString())
        throw Result(KErrorCorrupt);
    return aValue.GetString();
    }

/** A string's whole text, NULs and all. */
inline std::string WholeString(const JsonValue& aValue)
    {
    if (!aValue.IsString())
        throw Result(KErrorCorrupt);
    return std::string(aValue.GetString(), aValue.GetStringLength());
    }

} // namespace HalvorineCore::JsonReading
