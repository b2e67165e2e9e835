// Test support for OpenLR XML: documents written by an encoder into a string, xmllint's view of
// them, and their location-reference points and offsets read back with regular expressions
// written from the element names of the published OpenLR XML schema, apart from the writer.
#pragma once

#include <functional>
#include <locale>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/stream.h"
#include "framework/traffic/openlr_xml.h"
#include "support/result_of.h"
#include "support/run_tool.h"

namespace HalvorineTest {

/** What a write gave: its result and the text it left on the stream. */
struct WrittenXml
    {
    HalvorineCore::Result result = HalvorineCore::KErrorNone;
    std::string text;
    };

/** Runs aWrite on an XML encoder over a fresh stream, catching the Result it throws. */
inline WrittenXml WriteOpenLRXml(HalvorineCore::Framework& aFramework, const std::function<void(HalvorineCore::OpenLR::CXmlEncoder&)>& aWrite,
                                 bool aDeclaration = false)
    {
    HalvorineCore::MemoryOutputStream stream;
    HalvorineCore::OpenLR::CXmlEncoder encoder(aFramework, stream, aDeclaration);
    WrittenXml written;
    written.result = ResultOf([&] { aWrite(encoder); });
    written.text.assign(stream.Data().begin(), stream.Data().end());
    return written;
    }

/** xmllint's complaints about the document; empty when it is well formed. */
inline std::string XmlLintComplaints(const std::string& aDocument)
    {
    const TemporaryFile file(aDocument);
    int status = -1;
    const std::string output = RunCommand("xmllint --noout '" + file.Path() + "' 2>&1", &status);
    return status == 0 ? std::string() : output.empty() ? "xmllint failed to run" : output;
    }

/** One location-reference point as written; the path values are -1 for the last point. */
struct XmlLocationPoint
    {
    bool last = false;
    double longitude = 0;
    double latitude = 0;
    int roadClass = -1;
    std::string formOfWay;
    int bearing = -1;
    int lowestRoadClass = -1;
    long distance = -1;
    };

/** A number as written, read whatever the global locale's decimal separator. */
inline double XmlNumber(const std::string& aText)
    {
    std::istringstream in(aText);
    in.imbue(std::locale::classic());
    double value = 0;
    in >> value;
    return value;
    }

/** The points of the document in order: every "LocationReferencePoint" and "LastLocationReferencePoint". */
inline std::vector<XmlLocationPoint> XmlLocationPoints(const std::string& aDocument)
    {
    static const std::regex point(
        "<(Last)?LocationReferencePoint>\n<Coordinates>\n<Longitude>([^<]*)</Longitude>\n<Latitude>([^<]*)</Latitude></Coordinates>\n"
        "<LineAttributes><FRC>FRC([0-9]+)</FRC>\n<FOW>([A-Z_]+)</FOW>\n<BEAR>([0-9]+)</BEAR>\n</LineAttributes>"
        "(<PathAttributes><LFRCNP>FRC([0-9]+)</LFRCNP>\n<DNP>([0-9]+)</DNP>\n</PathAttributes>)?</(Last)?LocationReferencePoint>\n");
    std::vector<XmlLocationPoint> points;
    for (std::sregex_iterator i(aDocument.begin(), aDocument.end(), point), end; i != end; ++i)
        {
        const std::smatch& m = *i;
        XmlLocationPoint p;
        p.last = m[1].matched;
        p.longitude = XmlNumber(m[2]);
        p.latitude = XmlNumber(m[3]);
        p.roadClass = std::stoi(m[4]);
        p.formOfWay = m[5];
        p.bearing = std::stoi(m[6]);
        if (m[7].matched)
            {
            p.lowestRoadClass = std::stoi(m[8]);
            p.distance = std::stol(m[9]);
            }
        points.push_back(p);
        }
    return points;
    }

/** The whole-metre value of the offset element ("PosOff" or "NegOff"), if there is one. */
inline std::optional<long> XmlOffset(const std::string& aDocument, const std::string& aElement)
    {
    const std::regex offset("<" + aElement + ">([0-9]+)</" + aElement + ">");
    std::smatch m;
    if (!std::regex_search(aDocument, m, offset))
        return std::nullopt;
    return std::stol(m[1]);
    }

} // namespace HalvorineTest
