// Script rules: the script engine that a rule array owns, which runs the text of its "script"
// rules against the object being converted.
#pragma once

#include <memory>
#include <string>

namespace HalvorineCore {

class CLogger;
class CChaiScriptHandlerImplementation;

namespace ImportRules {
class CInterpreterContext;
}

/**
The script engine of one rule array: made on the first script rule the array runs and kept for
every later run, so that globals and functions a script defines stay from object to object.

A script sees the current output object through the globals layer, object_type and attrib (the
label under "name"), reads the input with in and exists, and commits, groups and sets feature
codes through functions; it has no access to files and cannot load modules. Serves one run at a
time.
*/
class CChaiScriptHandler
    {
    public:
    /** aLogger receives the text of a script's errors; may be null. */
    explicit CChaiScriptHandler(CLogger* aLogger);
    ~CChaiScriptHandler();
    CChaiScriptHandler(const CChaiScriptHandler&) = delete;
    CChaiScriptHandler& operator=(const CChaiScriptHandler&) = delete;

    /**
    Runs aScript against the context's input and current output. A syntax or run error writes
    "ChaiScript " and the error's text to the logger and throws KErrorCorrupt; a Result that a
    function of the script throws (an unknown "@" name of a dBASE join) is passed on. After
    either the output is left as the script's last commit or group saved it.
    */
    void Execute(ImportRules::CInterpreterContext& aContext, const std::string& aScript);

    private:
    std::unique_ptr<CChaiScriptHandlerImplementation> m_implementation;
    };

} // namespace HalvorineCore
