#pragma once

#include <QDateTime>
#include <QString>

namespace NodeSetup {

// The plain-text install log: one entry per call, "yyyy-MM-dd HH:mm:ss +0000" (UTC), a blank,
// the message, a line feed. The message is escaped as LogEscape.h says (every control but
// tab and a line feed, bidi and zero-width characters, a backslash), a line feed alone or
// after a carriage return ends a line, and every line after its first is indented by two
// blanks, so nothing a child or a server wrote can pass for an entry of ours, erase one,
// split one or show it in another order. No handle is kept: every entry opens, appends and
// closes. The file is created readable by its owner only, and entries go only to a plain
// file of our own: a symbolic link at the path is never followed.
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

private:
    QString m_path;
};

} // namespace NodeSetup
