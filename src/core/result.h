// Result codes: every failure in the engine is an unsigned 32-bit code, 0 meaning success.
#pragma once

#include <cstdint>
#include <string>

namespace HalvorineCore {

/*
The code space:
  0 to 75                      the engine's own codes (messages in result.cpp)
  0x10000000 to 0x2AFFFFFF     an XML parse error: 0x10000000 + (parser code << 24)
                               + ((column & 0xFF) << 16) + (line & 0xFFFF)
  0x30000000 to 0x3000FFFF     an SQLite error: 0x30000000 + SQLite's result code
  0x40000000 to 0x4000FFFF     an operating-system error: 0x40000000 + (errno & 0xFFFF)
Inside the engine a failure is thrown as a Result and caught at the public boundary.
*/
class Result
    {
    public:
    constexpr Result(uint32_t code = 0) noexcept: m_code(code) { }
    constexpr operator uint32_t() const noexcept { return m_code; }
    std::string ToString() const;

    private:
    uint32_t m_code;
    };

/**
The code of the exception being handled, as the public boundary reports it: a thrown Result its
code, an allocation failure 2, anything else 1. Call it only inside a catch block.
*/
Result CurrentExceptionResult() noexcept;

/** The message of any code, as UTF-8; never fails. */
std::string ResultString(uint32_t code);

constexpr uint32_t KFirstXmlResult = 0x10000000;
constexpr uint32_t KLastXmlResult = 0x2AFFFFFF;
constexpr uint32_t KSqliteResultBase = 0x30000000;
constexpr uint32_t KSystemResultBase = 0x40000000;

constexpr uint32_t XmlResult(uint32_t parserCode, uint32_t line, uint32_t column) noexcept
    {
    return KFirstXmlResult + (parserCode << 24) + ((column & 0xFF) << 16) + (line & 0xFFFF);
    }
constexpr uint32_t SqliteResult(int sqliteCode) noexcept { return KSqliteResultBase + (uint32_t(sqliteCode) & 0xFFFF); }
constexpr uint32_t SystemResult(int error) noexcept { return KSystemResultBase + (uint32_t(error) & 0xFFFF); }

} // namespace HalvorineCore
