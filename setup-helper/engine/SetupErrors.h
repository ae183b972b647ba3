#pragma once

#include <QString>

#include <stdexcept>

namespace NodeSetup {

// Errors of the setup helper. Every fallible operation throws one of these and nothing
// between the failing step and the run's work item catches it; the work item shows
// description() to the user. std::exception::what() carries the same text as UTF-8.
class SetupError : public std::runtime_error
{
public:
    explicit SetupError(const QString& description)
        : std::runtime_error(description.toStdString()), m_description(description)
    {
    }
    const QString& description() const noexcept { return m_description; }

private:
    QString m_description;
};

// One of the helper's own fixed sentences; its description is the message, verbatim.
class RuntimeError : public SetupError
{
public:
    explicit RuntimeError(const QString& message) : SetupError(message) {}
    const QString& message() const noexcept { return description(); }
};

// A failure reported by the platform (file system, network), with its readable text.
class PlatformError : public SetupError
{
public:
    using SetupError::SetupError;
};

} // namespace NodeSetup
