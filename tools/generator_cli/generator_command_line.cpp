/*
 * Turns a generator's command line into values held by the caller. Options are first registered
 * with pointers to the caller's variables, which also supply the defaults shown in the usage text.
 * parse() then checks the arguments and writes through those pointers only once nothing can fail
 * any more. Options must therefore be added before parse(), and the variables must outlive it.
 * runGenerator() covers the step after that and turns an exception into an exit status.
 */
#include "generator_command_line.h"

#include <QCommandLineParser>
#include <QStringList>

#include <charconv>
#include <cstdio>
#include <exception>

namespace quillet::generator {

namespace {

QString fromStd(const std::string &text)
{
    return QString::fromStdString(text);
}

// Only plain decimal digits: no sign, no spaces, no hexadecimal.
std::optional<std::uint64_t> wholeNumber(const std::string &text, std::uint64_t most)
{
    // from_chars would take a leading minus sign for some types and stop quietly at the first
    // stray character, so anything but digits is refused beforehand.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A number too big for 64 bits, such as 18446744073709551616, comes back as an error, not as a
    // wrapped value. `most` then applies the option's own limit, which is itself allowed.
    if (error != std::errc() || end != text.data() + text.size() || value > most)
        return std::nullopt;
    return value;
}

} // namespace

GeneratorCommandLine::GeneratorCommandLine(
    std::string summary, std::uint64_t &cacheEntries, std::uint64_t &cookies, std::uint64_t &history)
    : m_summary(std::move(summary))
{
    // The order of these calls is the order of the options in the usage text.
    addCount("cache-entries", "cache entries", cacheEntries);
    addCount("cookies", "cookies", cookies);
    addCount("history", "visited addresses", history);
}

void GeneratorCommandLine::addCount(std::string name, std::string description, std::uint64_t &value, std::uint64_t most)
{
    m_counts.push_back({ std::move(name), std::move(description), &value, most });
}

void GeneratorCommandLine::addText(std::string name, std::string valueName, std::string description, std::string &value)
{
    m_texts.push_back({ std::move(name), std::move(valueName), std::move(description), &value });
}

void GeneratorCommandLine::addSeed(std::uint32_t &seed)
{
    // Count points to a 64-bit value, so the 32-bit seed is read into m_seedValue and copied back
    // at the end of parse(). m_counts then holds a pointer into this object, which a copy of the
    // object would still share.
    m_seed = &seed;
    m_seedValue = seed;
    addCount("seed", "the seed of the generated names", m_seedValue, std::numeric_limits<std::uint32_t>::max());
}

// The defaults are read through the stored pointers, so the text is right only while parse() has
// not yet written to them.
std::string GeneratorCommandLine::usage(const std::string &program) const
{
    std::string text = "usage: " + program + " --home DIR [options]\n" + m_summary + "\n\n";
    text += "  --home DIR  the home folder to write the profile under (required)\n";
    for (const Count &count : m_counts)
        text += "  --" + count.name + " N  " + count.description + " (default " + std::to_string(*count.value) + ")\n";
    for (const Text &option : m_texts)
        text += "  --" + option.name + ' ' + option.valueName + "  " + option.description + " (default " + *option.value
            + ")\n";
    text += "  --help  print this text\n";
    return text;
}

std::optional<int> GeneratorCommandLine::parse(int argc, char **argv, std::string &home)
{
    const std::string program = argc > 0 ? argv[0] : "generator";
    // Status 2 marks a bad command line, apart from the 1 that runGenerator() gives for a failed
    // run.
    const auto fail = [&program](const std::string &message) {
        std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", program.c_str(), message.c_str(), program.c_str());
        return 2;
    };

    QCommandLineParser parser;
    // Reads "-home" as "--home" and not as the single letters h, o, m and e. "-h" still works
    // because "h" is registered as a name of its own.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOption(QCommandLineOption(QStringList { QStringLiteral("h"), QStringLiteral("help") }));
    parser.addOption(QCommandLineOption(QStringLiteral("home"), QString(), QStringLiteral("DIR")));
    for (const Count &count : m_counts)
        parser.addOption(QCommandLineOption(fromStd(count.name), QString(), QStringLiteral("N")));
    for (const Text &option : m_texts)
        parser.addOption(QCommandLineOption(fromStd(option.name), QString(), fromStd(option.valueName)));

    QStringList arguments;
    // QCommandLineParser expects the program name as the first argument, so the loop starts at 0.
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (!parser.parse(arguments))
        return fail(parser.errorText().toStdString());
    // Comes before the checks below so that "--help" works without --home. An unknown option has
    // already ended the call by then, even next to "--help".
    if (parser.isSet(QStringLiteral("help"))) {
        std::fputs(usage(program).c_str(), stdout);
        return 0;
    }
    if (!parser.positionalArguments().isEmpty())
        return fail("unexpected argument '" + parser.positionalArguments().front().toStdString() + "'");

    // Every value is checked before any is kept, so a bad one leaves the defaults alone.
    std::vector<std::pair<std::uint64_t *, std::uint64_t>> counts;
    for (const Count &count : m_counts) {
        const QString name = fromStd(count.name);
        // An option that was not given gets no entry in `counts`, so its variable keeps the
        // default.
        if (!parser.isSet(name))
            continue;
        // When an option is repeated, value() returns the last one given.
        const std::string text = parser.value(name).toStdString();
        const std::optional<std::uint64_t> value = wholeNumber(text, count.most);
        if (!value)
            return fail("--" + count.name + " takes a whole number from 0 to " + std::to_string(count.most) + ", not '"
                + text + "'");
        counts.emplace_back(count.value, *value);
    }
    // Converted back to the local encoding that argv was read in, so that the path reaches the
    // caller as it was typed. A missing --home and an empty one both give an empty text.
    const std::string homeText = parser.value(QStringLiteral("home")).toLocal8Bit().toStdString();
    if (homeText.empty())
        return fail("--home DIR is required");

    // The last check is behind, so writing to the caller's variables starts here. Texts need no
    // check of their own and are written straight from the parser.
    home = homeText;
    for (const auto &[target, value] : counts)
        *target = value;
    for (const Text &option : m_texts) {
        if (parser.isSet(fromStd(option.name)))
            *option.value = parser.value(fromStd(option.name)).toLocal8Bit().toStdString();
    }
    // The cast loses nothing: addSeed() limits the option to the largest 32-bit value, so
    // 4294967296 was refused above. Without --seed this writes back the value the seed had when it
    // was added.
    if (m_seed != nullptr)
        *m_seed = static_cast<std::uint32_t>(m_seedValue);
    return std::nullopt;
}

// Only exceptions derived from std::exception are caught; anything else passes through to the
// caller.
int runGenerator(const std::function<void()> &generate)
{
    try {
        generate();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}

} // namespace quillet::generator
