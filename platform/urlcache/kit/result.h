#pragma once
// What a step that can fail gives back: its value, or a Failure that names
// the kind of failure and, where there is more to tell, why. Parsers,
// snapshots and index updates all answer in this one shape, so a caller reads
// every failure the same way and no kind enum needs an "ok" member.
// (std::expected does this; the compilers we support do not have it yet.)

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace quillet::urlcache {

template <typename Kind> struct Failure {
    Kind kind;
    std::string message; // what the kind does not tell (a path, SQLite's own text); may be empty
};

template <typename T, typename Kind> class [[nodiscard]] Result {
public:
    Result(T value)
        : m_state(std::in_place_index<0>, std::move(value))
    {
    }
    Result(Failure<Kind> failure)
        : m_state(std::in_place_index<1>, std::move(failure))
    {
    }
    Result(Kind kind)
        : m_state(std::in_place_index<1>, Failure<Kind> { kind, {} })
    {
    }

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }

    // Only when ok().
    T &value() & { return std::get<0>(m_state); }
    const T &value() const & { return std::get<0>(m_state); }
    T &&value() && { return std::get<0>(std::move(m_state)); }
    T &operator*() & { return value(); }
    const T &operator*() const & { return value(); }
    T *operator->() { return &value(); }
    const T *operator->() const { return &value(); }
    // The value, or `fallback` for a caller that needs no reason.
    T valueOr(T fallback) && { return ok() ? std::get<0>(std::move(m_state)) : std::move(fallback); }

    // Only when !ok().
    const Failure<Kind> &failure() const { return std::get<1>(m_state); }
    // The kind of failure, or nothing when the step succeeded.
    std::optional<Kind> failureKind() const { return ok() ? std::nullopt : std::optional<Kind>(failure().kind); }

private:
    std::variant<T, Failure<Kind>> m_state;
};

// A step that gives back nothing but whether it worked.
template <typename Kind> class [[nodiscard]] Result<void, Kind> {
public:
    Result() = default;
    Result(Failure<Kind> failure)
        : m_failure(std::move(failure))
    {
    }
    Result(Kind kind)
        : m_failure(Failure<Kind> { kind, {} })
    {
    }

    bool ok() const { return !m_failure.has_value(); }
    explicit operator bool() const { return ok(); }

    // Only when !ok().
    const Failure<Kind> &failure() const { return *m_failure; }
    std::optional<Kind> failureKind() const { return ok() ? std::nullopt : std::optional<Kind>(m_failure->kind); }

private:
    std::optional<Failure<Kind>> m_failure;
};

} // namespace quillet::urlcache
