#include "LogTestFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>

namespace LogTestFiles {

QStringList logFiles(const QString& logsDir)
{
    QStringList out;
    const QDir dir(logsDir);
    for (const QString& name : dir.entryList({QStringLiteral("log*.txt")}, QDir::Files, QDir::Name))
        out << dir.absoluteFilePath(name);
    return out;
}

QStringList entriesUnder(const QString& folder)
{
    QStringList out;
    const QDir base(folder);
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out << base.relativeFilePath(it.next());
    out.sort();
    return out;
}

bool setAgeInDays(const QString& path, int days)
{
    timespec times[2];
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= time_t(days) * 24 * 3600;
    times[1] = times[0];
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

QRegularExpression taggedLine(const QString& tag, const QString& message)
{
    return QRegularExpression(QStringLiteral("^%1 %2 \\[\\d\\d:\\d\\d:\\d\\d\\d\\]$")
                                  .arg(QRegularExpression::escape(tag), QRegularExpression::escape(message)));
}

} // namespace LogTestFiles
