/*
 * Puts small executable programs into a folder for a test, either written as shell scripts or
 * copied from a file. A program that cannot be written or copied throws std::runtime_error.
 * recordingBody and lineCount work as a pair: each run of the script appends a line, and the count
 * is read back afterwards.
 */
#include "FakeProgram.h"

#include <QFile>
#include <QTest>

#include <stdexcept>
#include <sys/stat.h>

namespace FakeProgram {

QString write(const QString& dir, const QString& name, const QString& body, int mode)
{
    QString path = dir + QLatin1Char('/') + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write " + path.toStdString());
    file.write("#!/bin/sh\n");
    file.write(body.toUtf8());
    file.write("\n");
    file.close();
    ::chmod(QFile::encodeName(path).constData(), static_cast<mode_t>(mode));
    return path;
}

QString install(const QString& standIn, const QString& dir, const QString& name)
{
    const QString from = QStringLiteral(PLM_STAND_INS "/") + standIn;
    const QString path = dir + QLatin1Char('/') + name;
    // QFile::copy does not overwrite, so an earlier program of this name has to go first.
    QFile::remove(path);
    if (!QFile::copy(from, path))
        throw std::runtime_error("cannot copy the stand-in " + from.toStdString() + " to " + path.toStdString());
    ::chmod(QFile::encodeName(path).constData(), 0755);
    return path;
}

QString recordingBody(const QString& countFile, const QString& rest)
{
    // The shell expands $0 and $* at run time, so the line holds the program's path and its
    // arguments.
    return QStringLiteral("echo \"$0 $*\" >> '%1'\n%2").arg(countFile, rest);
}

int lineCount(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    return f.readAll().count('\n');
}

} // namespace FakeProgram
