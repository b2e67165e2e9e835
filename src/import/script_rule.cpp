// The script rule and the rule array's script-handler slot: the two places where the rule objects
// meet the script engine of script_rules.h.
#include "import/import_rules.h"

#include "import/dbf.h"
#include "import/script_rules.h"

namespace HalvorineCore::ImportRules {

CRuleArrayForFile::CRuleArrayForFile() = default;
CRuleArrayForFile::~CRuleArrayForFile() = default;

int CScriptRule::Execute(CInterpreterContext& aContext) const
    {
    std::unique_ptr<CChaiScriptHandler>& handler = aContext.ScriptHandler();
    if (!handler)
        handler = std::make_unique<CChaiScriptHandler>(logger);
    handler->Execute(aContext, script);
    return KRuleGoOn;
    }

} // namespace HalvorineCore::ImportRules
