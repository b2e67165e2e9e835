// Searches on the finder's worker thread, queued through the framework.

#include "framework/framework.h"

#include <map>
#include <string>

#include "core/outcome.h"
#include "framework/async_finder.h"
#include "framework/framework_graphics.h"
#include "graphics/context/camera_view_context.h"
#include "framework/map_object_group.h"
#include "graphics/text/engine.h"
#include "mapdata/map_object.h"
#include "render/map.h"
#include "search/reverse_geocode.h"

namespace HalvorineCore {

namespace {

/**
Groups the objects on the worker before handing them over. The grouping reads the locale and the
words of title case as they were when the search was queued, in copies of its own: the caller's
thread may change the framework's meanwhile, or destroy it.
*/
class TGroupingCallback
    {
    public:
    TGroupingCallback(Framework::TFindGroupCallback aCallback, const FindParam& aParam, std::string aLocale,
                      std::map<String, int> aTitleCaseWords):
        m_callback(std::move(aCallback)),
        m_param(std::make_shared<const FindParam>(aParam)),
        m_locale(std::move(aLocale)),
        m_title_case_words(std::make_shared<const std::map<String, int>>(std::move(aTitleCaseWords)))
        {
        }

    void operator()(std::unique_ptr<std::vector<std::unique_ptr<MapObject>>> aObjects) const
        {
        auto groups = std::make_unique<std::vector<MapObjectGroup>>();
        const TGeocodeParam param { m_locale.c_str(), m_title_case_words.get() };
        CreateMapObjectGroupArray(*groups, *aObjects, *m_param, param);
        m_callback(std::move(groups));
        }

    private:
    Framework::TFindGroupCallback m_callback;
    std::shared_ptr<const FindParam> m_param;
    std::string m_locale;
    std::shared_ptr<const std::map<String, int>> m_title_case_words;
    };

} // namespace

Result Framework::FindAsync(TFindCallback aCallback, const FindParam& aParam, bool aOverride)
    {
    return Outcome([&]
        {
        if (!aCallback)
            throw Result(KErrorInvalidParameter);
        // A copy that could not be made is reported here; the next search tries again.
        if (!m_async_finder)
            m_async_finder = std::make_unique<CAsyncFinder>(*this);
        // Display pixels are read as the view is now, not when the worker gets to them.
        const Outline clip = m_map->GetClip(aParam.clip, PerspectiveGc(), false);
        const Outline location = m_map->GetClip(aParam.location, PerspectiveGc(), false);
        m_async_finder->AddTask(aParam, clip, location, std::move(aCallback), aOverride);
        });
    }

Result Framework::FindAsync(TFindGroupCallback aCallback, const FindParam& aParam, bool aOverride)
    {
    if (!aCallback)
        return KErrorInvalidParameter;
    return Outcome([&]
        {
        TGroupingCallback grouping(std::move(aCallback), aParam, m_locale, Engine()->LetterCaseWords());
        return FindAsync(TFindCallback(std::move(grouping)), aParam, aOverride);
        });
    }

Result Framework::FindAddressAsync(TFindCallback aCallback, unsigned aMaxObjectCount, const Address& aAddress, bool aFuzzy,
                                   bool aOverride)
    {
    return Outcome([&]
        {
        if (!aCallback)
            throw Result(KErrorInvalidParameter);
        if (!m_async_finder)
            m_async_finder = std::make_unique<CAsyncFinder>(*this);
        m_async_finder->AddTask(aAddress, aMaxObjectCount, aFuzzy, std::move(aCallback), aOverride);
        });
    }

} // namespace HalvorineCore
