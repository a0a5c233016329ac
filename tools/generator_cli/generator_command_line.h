#pragma once
// The command line every profile generator shares:
//   <program> --home DIR [--cache-entries N] [--cookies N] [--history N] [more named options]
// `--help` prints the usage and ends with status 0; an unknown option, a
// missing value, a count that is not a whole number in range, a stray
// argument or a missing --home prints an error and ends with status 2.

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace quillet::generator {

class GeneratorCommandLine {
public:
    // `summary` is the first line of the usage text.
    explicit GeneratorCommandLine(std::string summary);

    // A whole number; `value` holds the default until the command line sets it.
    void addCount(std::string name, std::string description, std::uint64_t &value,
                  std::uint64_t most = std::numeric_limits<std::uint64_t>::max());
    // A text value, such as a folder name; `value` holds the default.
    void addText(std::string name, std::string valueName, std::string description, std::string &value);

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
};

} // namespace quillet::generator
