/*
 * Overrides one environment variable from construction to destruction and remembers the old value,
 * or that there was none. Objects for the same name must be destroyed in reverse order of
 * creation, or an outdated value is put back.
 */
#pragma once
// Sets environment variables for one test and puts them back afterwards.

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace quillet::test_support {

class ScopedEnvironment {
public:
    ScopedEnvironment(const char *name, const char *value)
        : m_name(name)
    {
        // Copied, because the setenv that follows may invalidate the pointer from getenv.
        if (const char *old = std::getenv(name))
            m_old = old;
        set(value);
    }
    ~ScopedEnvironment() { set(m_old ? m_old->c_str() : nullptr); }
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;

private:
    void set(const char *value)
    {
        if (value != nullptr)
            setenv(m_name.c_str(), value, 1);
        else
            unsetenv(m_name.c_str());
        // The C library works from a parsed copy of TZ, which must be refreshed on restoring as
        // well as on setting.
        if (m_name == "TZ")
            tzset();
    }
    std::string m_name;
    std::optional<std::string> m_old;
};

} // namespace quillet::test_support
