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
    // logged: the same sentence with the outside text it quotes as it came, where the
    // description shows that text escaped onto one line. The install log escapes a whole
    // entry itself; given the description, it would show each escape escaped once more.
    explicit SetupError(const QString& description, const QString& logged = QString())
        : std::runtime_error(description.toStdString()), m_description(description), m_logged(logged)
    {
    }
    const QString& description() const noexcept { return m_description; }
    // The sentence as the install log takes it.
    const QString& logged() const noexcept { return m_logged.isNull() ? m_description : m_logged; }

private:
    QString m_description;
    QString m_logged;
};

// One of the helper's own fixed sentences; its description is the message, verbatim.
class RuntimeError : public SetupError
{
public:
    explicit RuntimeError(const QString& message, const QString& logged = QString()) : SetupError(message, logged) {}
    const QString& message() const noexcept { return description(); }
};

// A failure reported by the platform (file system, network), with its readable text.
class PlatformError : public SetupError
{
public:
    using SetupError::SetupError;
};

} // namespace NodeSetup
