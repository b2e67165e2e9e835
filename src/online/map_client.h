// The client of a remote map server: a map file served over HTTP by the map-server protocol,
// queried for its metadata, objects, roads, tiles, text and street searches and routes, and read
// by byte ranges.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mapdata/database/map_database.h"
#include "online/map_server_reply.h"

namespace HalvorineCore {

class FindStreetsParam;
class FindTextParam;
class MapMetaData;
class MapObject;
class MultiLayerDataParam;
class Route;
class RouteParam;

/** What a map client holds: the map file's URL, which never changes. */
class MapClientInternal
    {
    public:
    /** Copies the URL; the first construction in the process hands the process's Java VM to the HTTP layer. */
    explicit MapClientInternal(const std::string& aUrl);

    /**
    The payload of the reply to the URL followed by aQuery: a GET for an empty aBody, else a POST of
    it. KErrorInternetIo for a failed transfer or a status outside 200 to 299, KErrorOverflow for a reply
    longer than any payload may need, and the failures of MapServerPayload (map_server_reply.h).
    */
    std::string Read(const std::string& aQuery, const std::string& aBody) const;
    /**
    Reads the bytes from aPosition up to aLength of them by an HTTP byte range; returns how many
    were copied (never more than aLength). aTotal, when given, receives the file's size from the
    reply's Content-Range header, 0 without one. KErrorInternetIo for a status outside 200 to 299.
    */
    unsigned ReadBytes(unsigned aPosition, uint8_t* aDestination, unsigned aLength, unsigned* aTotal) const;
    /** The whole file, as a payload of the map-server framing. */
    std::string ReadAll() const { return Read(std::string(), std::string()); }
    const std::string& Url() const { return m_url; }

    private:
    const std::string m_url;
    };

/**
The client side of the map-server protocol for one map file. Every operation is one blocking
HTTP request; the client holds nothing but the URL, so it may be used from several threads at
once. Failures are thrown as results; objects already handed to a callback stay handed over.
*/
class MapClient
    {
    public:
    /** KErrorUnknownDataFormat unless the URL ends in ".hvm1" (exactly, in lower case). */
    explicit MapClient(const std::string& aUrl);
    MapClient(const MapClient&) = delete;
    MapClient& operator=(const MapClient&) = delete;
    ~MapClient();

    /** The server's description of its map ("?type=metadata"). */
    MapMetaData MetaData() const;
    /** The objects of the layer queries ("?type=objects"), handed over one at a time until aCallback returns false. */
    void LoadObjects(MapObjectCallback aCallback, CMapDataBase& aDataBase, const MultiLayerDataParam& aParam) const;
    /** The objects that match the text ("?type=find"), handed over as LoadObjects does. */
    void FindText(MapObjectCallback aCallback, CMapDataBase& aDataBase, const FindTextParam& aParam) const;
    /** The streets or buildings that match the address ("?type=streets"), handed over as LoadObjects does. */
    void FindStreets(MapObjectCallback aCallback, CMapDataBase& aDataBase, const FindStreetsParam& aParam) const;
    /** The roads in the rectangle (map coordinates, "?type=roads"); every one is handed over, whatever the callback returns. */
    void LoadRoads(MapObjectCallback aCallback, CMapDataBase& aDataBase, const Rect& aRect) const;
    /** The objects of one layer in a vector tile ("?type=tile"); a null layer is sent as an empty one. */
    std::vector<std::unique_ptr<MapObject>> TileObjects(CMapDataBase& aDataBase, int aX, int aY, int aZoom, const char* aLayer) const;
    /**
    The server's route ("?type=route"), in the projection of aDataBase. KErrorInternetIo for an empty reply;
    a reply that is not route XML is the decimal text of the server's result, which is thrown
    (KErrorInternetIo for 0 or a text that is no number).
    */
    std::unique_ptr<HalvorineCore::Route> Route(CMapDataBase& aDataBase, const RouteParam& aParam) const;
    unsigned ReadBytes(unsigned aPosition, uint8_t* aDestination, unsigned aLength) const;
    /** The size of the remote file, from a one-byte range request; 0 when the server does not say. */
    unsigned Length() const;
    std::string ReadAll() const { return m_internal->ReadAll(); }
    std::string Url() const { return m_internal->Url(); }

    /**
    Reads the map-object sequence of a payload for the database, handing each object to the
    callback until it returns false (or, with aAll, to the end of the payload). A payload of more
    than aMaxObjects objects fails with KErrorOverflow once that many have been handed over.
    */
    static void ReadObjects(const std::string& aPayload, CMapDataBase& aDataBase, const MapObjectCallback& aCallback, bool aAll,
                            size_t aMaxObjects = KMaxMapServerObjects);

    private:
    std::unique_ptr<MapClientInternal> m_internal;
    };

/** The whole content of a remote map file: MapClient(aUrl).ReadAll(). */
std::string ReadUrl(const char* aUrl);

} // namespace HalvorineCore
