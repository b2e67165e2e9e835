// Test support for import rules: rule sets read from XML text, a tagged input object, and the
// committed objects written out as one line each.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/logger.h"
#include "core/stream.h"
#include "import/import_rules.h"
#include "mapdata/map_object.h"

namespace HalvorineTest {

/** A tagged object; answers "@layer" with its tile layer when one is set, as vector-tile features do. */
class TTaggedInput: public HalvorineCore::ImportRules::CObjectInput
    {
    public:
    TTaggedInput() = default;
    TTaggedInput(std::initializer_list<std::pair<const char*, const char*>> aTags)
        {
        for (const auto& tag: aTags)
            SetTag(HalvorineCore::String(tag.first), HalvorineCore::String(tag.second));
        }

    double Size() const override { return m_size; }
    bool Find(const HalvorineCore::MString& aName, HalvorineCore::ExpressionValue& aValue, const HalvorineCore::ExpressionValue* aArgs,
              unsigned aArgCount) const override
        {
        if (m_layer.Length() && aName == "@layer")
            {
            aValue = HalvorineCore::ExpressionValue(m_layer, HalvorineCore::KNumberNotGiven);
            return true;
            }
        return CObjectInput::Find(aName, aValue, aArgs, aArgCount);
        }

    HalvorineCore::String m_layer;
    double m_size = 0;
    };

/** The memory stream of a TMemoryLogger, made before the logger that writes to it. */
class TMemoryStream
    {
    protected:
    char* m_buffer = nullptr;
    size_t m_size = 0;
    std::FILE* m_memory_stream = open_memstream(&m_buffer, &m_size);
    };

/** A logger writing into memory; Text() gives what it wrote. */
class TMemoryLogger: private TMemoryStream, public HalvorineCore::CLogger
    {
    public:
    TMemoryLogger(): CLogger(m_memory_stream) { }
    ~TMemoryLogger() { std::fclose(m_memory_stream); std::free(m_buffer); }
    TMemoryLogger(const TMemoryLogger&) = delete;
    TMemoryLogger& operator=(const TMemoryLogger&) = delete;
    std::string Text() { std::fflush(m_memory_stream); return std::string(m_buffer, m_size); }
    };

/** Reads rules from XML text; aResult gets the reader's result. */
inline std::unique_ptr<HalvorineCore::ImportRules::CRuleSet> ReadRules(const std::string& aXml, uint32_t* aResult = nullptr,
                                                                       HalvorineCore::CLogger* aLogger = nullptr,
                                                                       const std::string& aFileName = std::string(),
                                                                       bool aAllowOutside = false)
    {
    using namespace HalvorineCore;
    auto set = std::make_unique<ImportRules::CRuleSet>();
    set->fileName = String(aFileName);
    set->allowDbfOutsideFolder = aAllowOutside;
    MemoryInputStream stream(reinterpret_cast<const uint8_t*>(aXml.data()), int64_t(aXml.size()));
    const Result result = ImportRules::ReadFromXml(*set, stream, aLogger);
    if (aResult)
        *aResult = result;
    else
        EXPECT_EQ(uint32_t(result), 0u) << aXml;
    return set;
    }

/** The rules of a document, all standing outside "file" and "file_type". */
inline std::string Rules(const std::string& aBody)
    {
    return "<HalvorineImportRules>" + aBody + "</HalvorineImportRules>";
    }

/** A number in hexadecimal after "0x". */
inline std::string Hex(uint32_t aNumber)
    {
    char text[16];
    std::snprintf(text, sizeof(text), "0x%x", aNumber);
    return text;
    }

/** One committed object: layer, type, feature-code word and attributes (U+0000 as "|"). */
inline std::string Describe(const HalvorineCore::ImportRules::CObjectOutput& aOutput)
    {
    std::string attributes = aOutput.attributes.CreateUtf8String();
    for (char& c: attributes)
        if (c == '\0')
            c = '|';
    return aOutput.layer.CreateUtf8String() + " " + std::to_string(aOutput.type) + " " + Hex(aOutput.featureInfo.Word()) + " " + attributes;
    }

/** Runs aRules on aInput and describes what they commit. */
inline std::vector<std::string> RunRuleArray(const HalvorineCore::ImportRules::CRuleArrayForFile& aRules, const HalvorineCore::ImportRules::CObjectInput& aInput,
                                    HalvorineCore::MapObjectType aType = HalvorineCore::MapObjectType(-1))
    {
    HalvorineCore::ImportRules::TObjectOutputs outputs;
    aInput.ApplyRuleArray(aRules, outputs, aType);
    std::vector<std::string> described;
    for (const auto& output: outputs)
        described.push_back(Describe(*output));
    return described;
    }

/** The rule array of the default file-type rule ("*.osm") of a set. */
inline const HalvorineCore::ImportRules::CRuleArrayForFile& OsmRules(const HalvorineCore::ImportRules::CRuleSet& aSet)
    {
    const auto* rules = aSet.FileTypeRuleArray(HalvorineCore::String("x.osm"));
    EXPECT_NE(rules, nullptr);
    static const HalvorineCore::ImportRules::CRuleArrayForFile KNone;
    return rules ? *rules : KNone;
    }

} // namespace HalvorineTest
