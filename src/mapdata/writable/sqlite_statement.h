// The SQLite library as the SQLite map uses it: a process-wide count of its users, and prepared
// statements whose failures are thrown as results. Only the SQLite map's sources include this.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string_view>

namespace HalvorineCore {

/** Throws 0x30000000 + the SQLite result. */
[[noreturn]] void ThrowSqliteResult(int aCode);

/**
Keeps the SQLite library initialised while any holder lives. The first holder configures it for
connections on many threads (no memory statistics) and initialises it, the last one shuts it
down; a library that the host had started before the first holder is neither configured nor shut
down. The count is process-wide and guarded by one mutex. Accessors hold it, and so does every
database, so that a database may outlive the accessor that made it.
*/
class TSqliteLibraryUse
    {
    public:
    /** Fails with the SQLite result when the library cannot be initialised. */
    TSqliteLibraryUse();
    ~TSqliteLibraryUse();
    TSqliteLibraryUse(const TSqliteLibraryUse&) = delete;
    TSqliteLibraryUse& operator=(const TSqliteLibraryUse&) = delete;

    /** The number of holders alive. */
    static unsigned Count();
    };

/**
One prepared statement, finalised with the object. Reset() makes it ready for the next use,
its bindings cleared. Texts and blobs are bound without a copy: they must stay alive and
unchanged until the statement is stepped to its end or reset.
*/
class TSqliteStatement
    {
    public:
    TSqliteStatement() = default;
    /** Prepares the text on the connection; a failure throws its SQLite result. */
    TSqliteStatement(sqlite3* aConnection, std::string_view aSql);
    TSqliteStatement(TSqliteStatement&& aOther) noexcept: m_statement(aOther.m_statement) { aOther.m_statement = nullptr; }
    TSqliteStatement& operator=(TSqliteStatement&& aOther) noexcept;
    TSqliteStatement(const TSqliteStatement&) = delete;
    TSqliteStatement& operator=(const TSqliteStatement&) = delete;
    ~TSqliteStatement();

    explicit operator bool() const { return m_statement != nullptr; }
    sqlite3_stmt* Get() const { return m_statement; }

    // Parameters count from 1.
    void BindInt64(int aIndex, int64_t aValue);
    void BindText(int aIndex, std::string_view aText);
    void BindBlob(int aIndex, const void* aData, size_t aSize);
    /** True for a row, false when the statement has run to its end; any other result is thrown. */
    bool Step();
    /** Steps once and resets, for statements that return no rows. */
    void Run();
    void Reset();

    private:
    sqlite3_stmt* m_statement = nullptr;
    };

/** Resets a statement on every way out of a scope, so that no statement is left half run. */
class TSqliteStatementReset
    {
    public:
    explicit TSqliteStatementReset(TSqliteStatement& aStatement): m_statement(aStatement) { }
    ~TSqliteStatementReset() { m_statement.Reset(); }
    TSqliteStatementReset(const TSqliteStatementReset&) = delete;
    TSqliteStatementReset& operator=(const TSqliteStatementReset&) = delete;

    private:
    TSqliteStatement& m_statement;
    };

/** Runs SQL text that takes no parameters, with sqlite3_exec; a failure throws its SQLite result. */
void ExecuteSql(sqlite3* aConnection, const char* aSql);

} // namespace HalvorineCore
