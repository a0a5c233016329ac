#pragma once
// The command line every profile generator shares:
//   <program> --home DIR [--cache-entries N] [--cookies N] [--history N] [more named options]
// `--help` prints the usage and ends with status 0; an unknown option, a
// missing value, a count that is not a whole number in range, a stray
// argument or a missing --home prints an error and ends with status 2.

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace quillet::generator {

class GeneratorCommandLine {
public:
    // `summary` is the first line of the usage text. Every generator writes
    // cache entries, cookies and visited addresses, and takes their counts as
    // --cache-entries, --cookies and --history; each value holds its default
    // until the command line sets it.
    GeneratorCommandLine(
        std::string summary, std::uint64_t &cacheEntries, std::uint64_t &cookies, std::uint64_t &history);
    GeneratorCommandLine(const GeneratorCommandLine &) = delete;
    GeneratorCommandLine &operator=(const GeneratorCommandLine &) = delete;

    // Another count, such as how often a kind of file is written.
    void addCount(std::string name, std::string description, std::uint64_t &value,
        std::uint64_t most = std::numeric_limits<std::uint64_t>::max());
    // A text value, such as a folder name; `value` holds the default.
    void addText(std::string name, std::string valueName, std::string description, std::string &value);
    // --seed N, the seed of the generated names.
    void addSeed(std::uint32_t &seed);

    // Reads the arguments into `home` and the added values. Empty when the
    // program should go on; otherwise the status it should end with, after
    // the usage (on stdout) or the error (on stderr) was printed.
    std::optional<int> parse(int argc, char **argv, std::string &home);

private:
    struct Count {
        std::string name;
        std::string description;
        std::uint64_t *value;
        std::uint64_t most;
    };
    struct Text {
        std::string name;
        std::string valueName;
        std::string description;
        std::string *value;
    };

    std::string usage(const std::string &program) const;

    std::string m_summary;
    std::vector<Count> m_counts;
    std::vector<Text> m_texts;
    std::uint32_t *m_seed = nullptr;
    std::uint64_t m_seedValue = 0;
};

// Runs `generate`; 0 when it returned, 1 after printing what it threw.
int runGenerator(const std::function<void()> &generate);

} // namespace quillet::generator
