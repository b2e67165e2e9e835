/*
 * Tests a logger by capturing what it writes in an in-memory stream and comparing the text line by
 * line. The fixture opens a memory stream, builds a logger subclass on it, and Take returns only
 * the bytes written since its previous call, so each check sees just its own output. The tests
 * cover default settings, how level and code prefixes are laid out, the maximum-level cutoff, the
 * level and code each convenience call picks, time stamps, setter return values, and conversion
 * characters passed through arguments.
 */
#include "core/logger.h"

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "core/result.h"

using namespace HalvorineCore;

namespace {

using Format = CLogger::TCodeFormat;

// Adds nothing to CLogger except a public way to build it on a given stream.
class CapturedLogger: public CLogger
    {
    public:
    explicit CapturedLogger(std::FILE* stream): CLogger(stream) { }
    };

class LoggerTest: public ::testing::Test
    {
    protected:
    // The stream is closed before the buffer is freed, because fclose on a memory stream flushes
    // and may still write to or reallocate m_buffer.
    ~LoggerTest() override
        {
        std::fclose(m_stream);
        std::free(m_buffer);
        }

    /** What was written since the last call. */
    std::string Take()
        {
        // open_memstream updates m_buffer and m_size only on flush or close, so without this the
        // newest output would not be visible.
        std::fflush(m_stream);
        std::string written(m_buffer + m_taken, m_size - m_taken);
        m_taken = m_size;
        return written;
        }

    char* m_buffer = nullptr;
    size_t m_size = 0;
    size_t m_taken = 0;
    // Declaration order matters: m_buffer and m_size must exist before open_memstream stores into
    // them, and m_stream must be set before m_logger is built from it.
    std::FILE* m_stream = open_memstream(&m_buffer, &m_size);
    CapturedLogger m_logger { m_stream };
    };

} // namespace

TEST_F(LoggerTest, InitialSettings)
    {
    // Defaults are text levels, no message code and maximum level 6, so the code 10 is not printed
    // and Debug at level 7 is dropped.
    m_logger.Error("one");
    m_logger.Info(10, "two");
    m_logger.Debug("dropped");
    EXPECT_EQ(Take(), "error: one\ninfo: two\n");
    }

TEST_F(LoggerTest, WritesToStandardErrorByDefault)
    {
    CLogger logger;
    testing::internal::CaptureStderr();
    logger.Warn("to stderr %d", 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "warning: to stderr 1\n");
    }

TEST_F(LoggerTest, LineLayout)
    {
    struct Case { Format level; Format code; int logLevel; unsigned logCode; const char* want; };
    // When the level part is empty, a code part still starts with "; ", but a code that has no
    // text leaves nothing before ": ". Levels outside 0 to 7 fall back to their number.
    const Case cases[] =
        {
        { Format::KNone, Format::KNone, 3, KErrorIo, "m\n" },
        { Format::KNumber, Format::KNone, 3, KErrorIo, "3: m\n" },
        { Format::KText, Format::KNone, 3, KErrorIo, "error: m\n" },
        { Format::KNumberAndText, Format::KNone, 3, KErrorIo, "3(error): m\n" },
        { Format::KText, Format::KNone, 9, KErrorIo, "9: m\n" },               // no name beyond 7
        { Format::KNumberAndText, Format::KNone, -1, KErrorIo, "-1: m\n" },
        { Format::KNumberAndText, Format::KNone, 0, KErrorIo, "0(emergency): m\n" },
        { Format::KNumberAndText, Format::KNone, 7, KErrorIo, "7(debug): m\n" },
        { Format::KNone, Format::KNumber, 3, KErrorIo, "; [9,0x9]: m\n" },
        { Format::KNone, Format::KText, 3, KErrorCorrupt, "; corrupt: m\n" },
        { Format::KNone, Format::KText, 3, KErrorWarningMessage, ": m\n" },              // level codes have no text
        { Format::KNone, Format::KText, 3, KErrorEmergencyMessage, ": m\n" },
        { Format::KNone, Format::KText, 3, KErrorDebugMessage, ": m\n" },
        { Format::KNone, Format::KText, 3, KErrorNoEncryptionKey, "; no encryption key has been set: m\n" },
        { Format::KNone, Format::KText, 3, KErrorNotNavigating, "; not navigating; function not available: m\n" },
        { Format::KNone, Format::KNumberAndText, 3, KErrorWarningMessage, "; [47,0x2f]: m\n" },
        { Format::KNumberAndText, Format::KNumberAndText, 3, KErrorIo, "3(error); i/o error; [9,0x9]: m\n" },
        { Format::KText, Format::KNumber, 4, 0xFFFFFFFF, "warning; [4294967295,0xffffffff]: m\n" },
        };
    // Raised so that levels 7 and 9 in the cases are not filtered out.
    m_logger.SetMaxLevel(100);
    for (const Case& c : cases)
        {
        m_logger.SetLevelFormat(c.level);
        m_logger.SetMessageCodeFormat(c.code);
        m_logger.Log(c.logLevel, c.logCode, "m");
        EXPECT_EQ(Take(), c.want) << int(c.level) << ' ' << int(c.code) << ' ' << c.logLevel << ' ' << c.logCode;
        }

    m_logger.SetLevelFormat(Format::KNumber);
    m_logger.SetMessageCodeFormat(Format::KNumberAndText);
    m_logger.Log(6, 0x40000002, "m");
    // The text for 0x40000002 comes from ResultString, so only its number and hex form are fixed
    // here.
    EXPECT_EQ(Take(), "6; " + ResultString(0x40000002) + "; [1073741826,0x40000002]: m\n");
    }

TEST_F(LoggerTest, MaximumLevel)
    {
    // Returns the default of 6. A message is written when its level is at most the maximum, so -1
    // passes here.
    EXPECT_EQ(m_logger.SetMaxLevel(4), 6);
    m_logger.Warn("written");
    m_logger.Notice("dropped");
    m_logger.Log(5, 0, "dropped");
    m_logger.Log(-1, 0, "negative");
    EXPECT_EQ(Take(), "warning: written\n-1: negative\n");

    m_logger.SetMaxLevel(-1);
    m_logger.Error("dropped");
    // Level -1 is not above a maximum of -1, so it is still written.
    m_logger.Log(-1, 0, "still written");
    EXPECT_EQ(Take(), "-1: still written\n");
    }

TEST_F(LoggerTest, ConvenienceFunctionsPickLevelAndCode)
    {
    m_logger.SetMaxLevel(7);
    m_logger.SetLevelFormat(Format::KNumber);
    m_logger.SetMessageCodeFormat(Format::KNumber);
    m_logger.Error("e");
    m_logger.Error(10, "e%d", 1);
    m_logger.Warn("w");
    m_logger.Warn(11, "w%d", 1);
    m_logger.Notice("n");
    m_logger.Notice(12, "n%d", 1);
    m_logger.Info("i");
    m_logger.Info(13, "i%d", 1);
    m_logger.Debug("d");
    m_logger.Debug(0, "d%d", 1);
    // Calls without a code use 46 to 50 for error through debug, and an explicit code, even 0,
    // replaces that default.
    EXPECT_EQ(Take(),
              "3; [46,0x2e]: e\n3; [10,0xa]: e1\n"
              "4; [47,0x2f]: w\n4; [11,0xb]: w1\n"
              "5; [48,0x30]: n\n5; [12,0xc]: n1\n"
              "6; [49,0x31]: i\n6; [13,0xd]: i1\n"
              "7; [50,0x32]: d\n7; [0,0x0]: d1\n");
    }

TEST_F(LoggerTest, TimeStamp)
    {
    m_logger.SetLevelFormat(Format::KNone);
    // Returns false because time stamps start disabled.
    EXPECT_FALSE(m_logger.EnableTimeStamp(true));
    m_logger.SetTimeFormat("%H:%M");
    m_logger.Info("m");
    // The stamp sits after the empty level part and before the message.
    EXPECT_TRUE(std::regex_match(Take(), std::regex("; [0-2][0-9]:[0-5][0-9]: m\n")));

    m_logger.SetTimeFormat("stamp");
    m_logger.Info("m");
    EXPECT_EQ(Take(), "; stamp: m\n");

    // A stamp that does not fit the 64-byte buffer is written empty, never as stale bytes.
    m_logger.SetTimeFormat(std::string(64, 'x'));
    m_logger.Info("m");
    EXPECT_EQ(Take(), "; : m\n");
    // 63 characters plus the terminating null fill the 64-byte buffer exactly.
    m_logger.SetTimeFormat(std::string(63, 'x'));
    m_logger.Info("m");
    EXPECT_EQ(Take(), "; " + std::string(63, 'x') + ": m\n");

    m_logger.SetLevelFormat(Format::KNumberAndText);
    m_logger.SetMessageCodeFormat(Format::KNumberAndText);
    m_logger.SetTimeFormat("%H:%M");
    m_logger.Error(9, "text");
    // The stamp goes between the level and the code text.
    EXPECT_TRUE(std::regex_match(Take(), std::regex("3\\(error\\); [0-2][0-9]:[0-5][0-9]; i/o error; \\[9,0x9\\]: text\n")));
    }

TEST_F(LoggerTest, SettersReturnThePreviousValue)
    {
    EXPECT_EQ(m_logger.SetLevelFormat(Format::KNumber), Format::KText);
    EXPECT_EQ(m_logger.SetLevelFormat(Format::KNone), Format::KNumber);
    EXPECT_EQ(m_logger.SetMessageCodeFormat(Format::KText), Format::KNone);
    EXPECT_EQ(m_logger.SetMessageCodeFormat(Format::KNumber), Format::KText);
    EXPECT_FALSE(m_logger.EnableTimeStamp(true));
    EXPECT_TRUE(m_logger.EnableTimeStamp(false));
    // Returns the default time format.
    EXPECT_EQ(m_logger.SetTimeFormat("%H"), "%Y-%m-%d %H:%M:%S");
    EXPECT_EQ(m_logger.SetTimeFormat("%M"), "%H");
    EXPECT_EQ(m_logger.SetMaxLevel(2), 6);
    EXPECT_EQ(m_logger.SetMaxLevel(7), 2);
    }

// Outside text carrying conversions must come out verbatim when it travels as an argument.
TEST_F(LoggerTest, OutsideTextAsArgumentIsVerbatim)
    {
    const std::string fileName = "map %s %n %d %%.hvm";
    // The outside text is an argument to a plain "%s" format, so %n and the other conversions are
    // copied instead of interpreted.
    m_logger.Warn("%s", "%s %n %d");
    m_logger.Error(9, "cannot read %s", fileName.c_str());
    EXPECT_EQ(Take(), "warning: %s %n %d\nerror: cannot read map %s %n %d %%.hvm\n");
    }
