#pragma once
// What the user's locale says about writing times and dates.

#include <string>

namespace plat {

struct TimeLocale {
    std::string amDesignator; // in the locale's character set, e.g. "AM"
    std::string pmDesignator;
    std::string dateSeparator; // e.g. "/" or "."
    std::string abbreviatedDayNames[7]; // Sunday first
    std::string dayNames[7];
    std::string abbreviatedMonthNames[12];
    std::string monthNames[12];

    // Reads LC_TIME of the named locale ("" for the environment's); the C
    // locale's values where the name is unknown.
    static TimeLocale fromLocale(const char *name);
};

// The user's locale, read once at first use.
const TimeLocale &userTimeLocale();

} // namespace plat
