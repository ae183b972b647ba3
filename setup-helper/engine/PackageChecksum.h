#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QUrl>

#include <optional>

namespace NodeSetup {

class InstallLog;

// The SHA-256 a checksum list gives for fileName, as 64 lower-case hex digits. The list is
// in the GNU format: one line per file, 64 hex digits, two blanks (or a blank and '*'),
// the name; CR LF line ends are accepted. The first line naming the file counts. Pure.
std::optional<QByteArray> checksumFor(QByteArrayView list, QByteArrayView fileName);

// The SHA-256 of a file as 64 lower-case hex digits, read in pieces. Throws PlatformError
// when the file cannot be read.
QByteArray sha256OfFile(const QString& path);

// Proves that packageFile is the package the distribution directory publishes: fetches
// the directory's SHASUMS256.txt, finds packageName's line and compares. On success logs
// "Verified SHA-256 of <name>: <hex>". On any failure removes packageFile and throws
// RuntimeError with a sentence that says why.
void verifyPackageChecksum(const QUrl& directory, const QString& packageName, const QString& packageFile,
                           const InstallLog& log);

} // namespace NodeSetup
