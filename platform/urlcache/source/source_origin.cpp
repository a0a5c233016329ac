/*
 * Turns the parts of an origin into text for display. The one-line summary starts from the
 * application text, with its suffix for Snap or Flatpak, and appends the profile and store where
 * they are filled in.
 */
#include "source_origin.h"

namespace quillet::urlcache {

std::string_view installationName(Installation installation)
{
    switch (installation) {
    case Installation::Snap:
        return "snap";
    case Installation::Flatpak:
        return "flatpak";
    case Installation::Native:
        break;
    }
    return "native";
}

std::string SourceOrigin::applicationText() const
{
    if (installation == Installation::Snap)
        return application + " (Snap)";
    if (installation == Installation::Flatpak)
        return application + " (Flatpak)";
    return application;
}

std::string SourceOrigin::summary() const
{
    static constexpr std::string_view kSeparator = " \u00b7 "; // a middle dot between spaces
    std::string text = applicationText();
    for (const std::string *part : { &profile, &store }) {
        if (part->empty())
            continue;
        // Nothing precedes the first part: a native origin with only the store "cookies" gives
        // "cookies".
        if (!text.empty())
            text += kSeparator;
        text += *part;
    }
    return text;
}

} // namespace quillet::urlcache
