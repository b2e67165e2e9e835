// The script rule and the rule array's script-handler slot: the two places where the rule objects
// meet the script engine of script_rules.h.
#include "import/import_rules.h"

#include "core/result.h"
#include "import/dbf.h"

#if __has_include("import/script_rules.h")
#include "import/script_rules.h"
#define HALVORINE_IMPORT_SCRIPTS 1
#else
// Built without the script engine: a script rule fails as a script with an error would.
namespace HalvorineCore { class CChaiScriptHandler { }; }
#define HALVORINE_IMPORT_SCRIPTS 0
#endif

namespace HalvorineCore::ImportRules {

CRuleArrayForFile::CRuleArrayForFile() = default;
CRuleArrayForFile::~CRuleArrayForFile() = default;

int CScriptRule::Execute(CInterpreterContext& aContext) const
    {
#if HALVORINE_IMPORT_SCRIPTS
    std::unique_ptr<CChaiScriptHandler>& handler = aContext.ScriptHandler();
    if (!handler)
        handler = std::make_unique<CChaiScriptHandler>(logger);
    handler->Execute(aContext, script);
    return KRuleGoOn;
#else
    (void)aContext;
    throw Result(KErrorCorrupt);
#endif
    }

} // namespace HalvorineCore::ImportRules
