#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace NodeSetup {

// The SHA-256 a checksum list gives for fileName, as 64 lower-case hex digits. The list is
// in the GNU format: one line per file, 64 hex digits, two blanks (or a blank and '*'),
// the name; CR LF line ends are accepted. The first line naming the file counts. Pure.
std::optional<QByteArray> checksumFor(QByteArrayView list, QByteArrayView fileName);

// Accepts a package only when the checksum list publishes exactly its SHA-256 (hex, any
// case). Throws RuntimeError with a sentence that says why it was not trusted. Pure.
void requirePublishedChecksum(QByteArrayView list, const QString& packageName, QByteArrayView actualHex);

} // namespace NodeSetup
