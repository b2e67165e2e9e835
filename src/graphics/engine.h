// The shared engine object.
#pragma once

#include <map>

#include "core/string.h"

namespace HalvorineCore {

class AbbreviationDictionary;
struct AbbreviationInfo;

class CEngine
    {
    public:
    /**
    Adds every entry of the table to the dictionary (AbbreviationDictionary::Add, whose 15
    propagates); enters each stop word, as written and upper-cased, into the exception map with 1
    and each upper-case word with 2. Words already in the map keep their values.
    */
    static void PopulateDictionaries(const AbbreviationInfo& info, AbbreviationDictionary& dictionary,
                                     std::map<String, int>& titleCaseExceptions);
    /**
    Populates from the built-in tables of "en", "es", "fr", "de", "ca", "da" and "se", in that
    order: where two tables give the same word and type, the later abbreviation wins.
    */
    static void PopulateDictionariesStandard(AbbreviationDictionary& dictionary,
                                             std::map<String, int>& titleCaseExceptions);
    };

} // namespace HalvorineCore
