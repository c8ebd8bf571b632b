#pragma once

#include <QString>
#include <optional>
#include <utility>

namespace quendrix {

// The reason a step failed, in words a person can read (the text a window or
// the log shows). Made with fail(), so a failure never reads as a value.
struct Failure {
    QString reason;
};

inline Failure fail(QString reason)
{
    return Failure{std::move(reason)};
}

// What a step that can fail gives back: its value, or the reason it failed.
// The one way to fail of the stores, the set-up and the programs around them
// (a request to a station has three outcomes and keeps IoResult). Marked
// [[nodiscard]] so a reason is never dropped by accident; one dropped on
// purpose says so with (void).
template <typename T = void> class [[nodiscard]] Result {
public:
    Result(T value)
        : m_value(std::move(value))
    {
    }
    Result(Failure failure)
        : m_error(std::move(failure.reason))
    {
    }

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }
    // Only when ok().
    const T& value() const& { return *m_value; }
    T& value() & { return *m_value; }
    T&& value() && { return std::move(*m_value); }
    const T* operator->() const { return &*m_value; }
    const T& operator*() const& { return *m_value; }
    // Empty when ok().
    const QString& error() const { return m_error; }

private:
    std::optional<T> m_value;
    QString m_error;
};

template <> class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Failure failure)
        : m_error(std::move(failure.reason)), m_failed(true)
    {
    }

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    const QString& error() const { return m_error; }

private:
    QString m_error;
    bool m_failed = false;
};

} // namespace quendrix
