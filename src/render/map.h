// The map view: what it shows is its data set's maps.
#pragma once

#include <memory>

namespace HalvorineCore {

class CMapDataBase;
class FrameworkMapDataSet;

/** The view of a data set. */
class CMap
    {
    public:
    /** A null data set fails with 15. */
    explicit CMap(std::shared_ptr<FrameworkMapDataSet> aDataSet);
    CMap(const CMap&) = delete;
    CMap& operator=(const CMap&) = delete;
    ~CMap();

    /** The data set's main database. */
    CMapDataBase* Db() const;

    private:
    std::shared_ptr<FrameworkMapDataSet> m_dataSet;
    };

} // namespace HalvorineCore
