#pragma once

#include <QDateTime>
#include <QString>

namespace NodeSetup {

// The plain-text install log: one entry per call, "yyyy-MM-dd HH:mm:ss +0000" (UTC), a blank,
// the message, a line feed. In the message every control character but tab, line feed and
// carriage return (C0, DEL, C1, U+2028, U+2029) and a lone surrogate are written as \uXXXX
// (LogEscape.h), and every line after its first is indented by two blanks, so nothing a
// child or a server wrote can pass for an entry of ours, erase one or split one. No handle
// is kept: every entry opens, appends and closes. The file is created readable by its owner
// only, and entries go only to a plain file of our own: a symbolic link at the path is
// never followed.
class InstallLog
{
public:
    explicit InstallLog(QString path) : m_path(std::move(path)) {}

    const QString& path() const { return m_path; }

    // Creates the folder that is to hold the log (with every missing parent). Throws
    // PlatformError when it cannot be made, or when the log's path holds something other
    // than a plain file of our own (a link, a folder, another user's file), naming the
    // path and the reason; creates no file.
    void prepareLog() const;

    // Appends one entry. Never fails its caller: an entry that cannot or may not be
    // written is lost.
    void log(const QString& message) const noexcept;

    // The entry text for a message logged at the given moment, escaped and indented.
    static QString entry(const QDateTime& moment, const QString& message);

    // message with two blanks after every line end (a line feed, a carriage return, or both).
    static QString indentedContinuation(const QString& message);

private:
    QString m_path;
};

} // namespace NodeSetup
