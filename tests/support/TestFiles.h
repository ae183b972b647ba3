#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Reading and writing the small files tests make and check.
namespace TestFiles {

// The whole file. When it cannot be read: an empty array and a warning naming the file and
// the reason, so a comparison with the expected content fails with its cause in the log.
QByteArray read(const QString& path);
// The same, decoded as UTF-8.
QString text(const QString& path);

// The lines of a file or a text, without their line feeds; a last line feed ends the last
// line rather than starting an empty one. None when the file does not exist or cannot be read.
QStringList lines(const QString& path);
QStringList lines(const QByteArray& text);

// Writes content to path, replacing what was there; false, with a warning, when it cannot.
bool write(const QString& path, const QByteArray& content);

// size bytes in a pattern that repeats only over long stretches, so that a piece lost,
// doubled or out of place changes a hash.
QByteArray pattern(qsizetype size);

} // namespace TestFiles
