#pragma once
// One root of the registry stand-in, kept as a text file: a section per key
// and a line per value, every value with its type and its data bytes.
//
//   [SOFTWARE\Vendor\Tool]
//   @access=0x20019
//   "PATH"=hex(1):2f,75,73,72,00
//   @=hex(4):05,01,00,00
//
// "@access" records the rights the user holds on the key and the keys below
// it (all rights when no key above says otherwise); "@" is the key's unnamed
// value. Names are 8-bit texts compared without regard to ASCII letter case;
// '"' and '\' inside a value name are escaped with '\'.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat::registry {

struct HiveValue {
    std::string name;
    std::uint32_t type = 0;
    std::string data; // raw bytes
};

struct HiveKey {
    std::string path; // "A\B\C", no leading or trailing backslash
    std::optional<std::uint32_t> access;
    std::vector<HiveValue> values;
};

class Hive {
public:
    // Lines that cannot be read are left out.
    static Hive parse(std::string_view text);
    std::string toText() const;

    // A key exists when it has a section or a key below it has one.
    bool exists(std::string_view path) const;
    // The rights recorded on the key or its nearest parent that records them.
    std::optional<std::uint32_t> access(std::string_view path) const;
    const HiveValue *value(std::string_view path, std::string_view name) const;

    HiveKey &key(std::string_view path); // adds the key when missing
    void setValue(std::string_view path, HiveValue value);

    const std::vector<HiveKey> &keys() const { return m_keys; }

private:
    const HiveKey *find(std::string_view path) const;
    std::vector<HiveKey> m_keys;
};

bool equalNoCase(std::string_view a, std::string_view b);
// Drops leading and trailing backslashes.
std::string_view trimmedPath(std::string_view path);

} // namespace plat::registry
