// Test support: the process's time zone set for the life of an object.
#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace HalvorineTest {

/** Sets the process's time zone for the life of the object, then puts the old one back. */
class TimeZone
    {
    public:
    explicit TimeZone(const char* aZone)
        {
        if (const char* old = std::getenv("TZ"))
            m_old = old;
        setenv("TZ", aZone, 1);
        tzset();
        }
    ~TimeZone()
        {
        if (m_old)
            setenv("TZ", m_old->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
        }
    TimeZone(const TimeZone&) = delete;
    TimeZone& operator=(const TimeZone&) = delete;

    private:
    std::optional<std::string> m_old;
    };

} // namespace HalvorineTest
