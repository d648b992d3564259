#pragma once
// Puts the C library into a locale whose decimal separator is a comma for as
// long as the object lives. The program runs in the user's locale (Qt applies
// it to the C library when the application object is built), so every number
// the modem unit or the settings file sends with a '.' has to read the same
// there as in the "C" locale.

#include <QTest>

#include <clocale>
#include <cstring>
#include <string>

class CommaLocale
{
public:
    static constexpr const char *Name = "de_DE.UTF-8";
    static constexpr const char *Missing = "the de_DE.UTF-8 locale is not installed";

    CommaLocale()
    {
        if (const char *current = std::setlocale(LC_ALL, nullptr))
            m_saved = current;
        m_active = std::setlocale(LC_ALL, Name) != nullptr &&
                   std::strcmp(std::localeconv()->decimal_point, ",") == 0;
    }
    ~CommaLocale() { std::setlocale(LC_ALL, m_saved.c_str()); }
    CommaLocale(const CommaLocale &) = delete;
    CommaLocale &operator=(const CommaLocale &) = delete;

    // False when the locale is not installed (or has no decimal comma): the
    // test that needs it skips.
    bool active() const { return m_active; }

private:
    std::string m_saved = "C";
    bool m_active = false;
};

// Skips the calling test function unless the comma locale could be set; the
// locale stays in force until the function returns.
#define ORVEL_UNDER_COMMA_LOCALE()                                                                           \
    const CommaLocale commaLocale;                                                                           \
    if (!commaLocale.active())                                                                               \
    QSKIP(CommaLocale::Missing)
