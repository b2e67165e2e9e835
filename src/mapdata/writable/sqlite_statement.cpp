#include "mapdata/writable/sqlite_statement.h"

#include <mutex>

#include "core/result.h"

namespace HalvorineCore {

namespace {

std::mutex TheSqliteLibraryMutex;
unsigned TheSqliteLibraryUsers = 0;
/** Whether the first holder found SQLite stopped and started it, so that the last stops it again. */
bool TheSqliteStartedHere = false;

void Check(int aCode)
    {
    if (aCode != SQLITE_OK)
        ThrowSqliteResult(aCode);
    }

} // namespace

void ThrowSqliteResult(int aCode)
    {
    throw Result(SqliteResult(aCode));
    }

TSqliteLibraryUse::TSqliteLibraryUse()
    {
    const std::lock_guard<std::mutex> lock(TheSqliteLibraryMutex);
    if (TheSqliteLibraryUsers == 0)
        {
        // With memory statistics on, every allocation of every connection takes one process-wide
        // mutex, and copies of a map on threads wait for each other. SQLite takes configuration
        // only before it starts: one that the host has started already answers SQLITE_MISUSE and
        // keeps the host's settings, and is left running for the host.
        TheSqliteStartedHere = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
        Check(sqlite3_initialize());
        }
    TheSqliteLibraryUsers++;
    }

TSqliteLibraryUse::~TSqliteLibraryUse()
    {
    const std::lock_guard<std::mutex> lock(TheSqliteLibraryMutex);
    if (--TheSqliteLibraryUsers == 0 && TheSqliteStartedHere)
        sqlite3_shutdown();
    }

unsigned TSqliteLibraryUse::Count()
    {
    const std::lock_guard<std::mutex> lock(TheSqliteLibraryMutex);
    return TheSqliteLibraryUsers;
    }

TSqliteStatement::TSqliteStatement(sqlite3* aConnection, std::string_view aSql)
    {
    Check(sqlite3_prepare_v2(aConnection, aSql.data(), int(aSql.size()), &m_statement, nullptr));
    }

TSqliteStatement& TSqliteStatement::operator=(TSqliteStatement&& aOther) noexcept
    {
    if (this != &aOther)
        {
        sqlite3_finalize(m_statement);
        m_statement = aOther.m_statement;
        aOther.m_statement = nullptr;
        }
    return *this;
    }

TSqliteStatement::~TSqliteStatement()
    {
    sqlite3_finalize(m_statement);
    }

void TSqliteStatement::BindInt64(int aIndex, int64_t aValue)
    {
    Check(sqlite3_bind_int64(m_statement, aIndex, aValue));
    }

void TSqliteStatement::BindText(int aIndex, std::string_view aText)
    {
    // SQLite would take a null pointer for NULL: an empty text is bound as one.
    Check(sqlite3_bind_text64(m_statement, aIndex, aText.data() ? aText.data() : "", aText.size(), SQLITE_STATIC, SQLITE_UTF8));
    }

void TSqliteStatement::BindBlob(int aIndex, const void* aData, size_t aSize)
    {
    Check(sqlite3_bind_blob64(m_statement, aIndex, aData ? aData : "", aSize, SQLITE_STATIC));
    }

bool TSqliteStatement::Step()
    {
    const int code = sqlite3_step(m_statement);
    if (code == SQLITE_ROW)
        return true;
    if (code == SQLITE_DONE)
        return false;
    ThrowSqliteResult(code);
    }

void TSqliteStatement::Run()
    {
    const int code = sqlite3_step(m_statement);
    Reset();
    if (code != SQLITE_ROW && code != SQLITE_DONE)
        ThrowSqliteResult(code);
    }

void TSqliteStatement::Reset()
    {
    // A reset repeats the failure of the last step, which the step has reported already.
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
    }

void ExecuteSql(sqlite3* aConnection, const char* aSql)
    {
    Check(sqlite3_exec(aConnection, aSql, nullptr, nullptr, nullptr));
    }

} // namespace HalvorineCore
