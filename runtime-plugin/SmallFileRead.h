#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Reading a small text file of the user's (an alias, a version list) without letting it hold
// the caller: the file is opened first, without waiting (a named pipe would otherwise wait for
// a writer), and only then checked through the open descriptor, so nothing can be swapped in
// between a check and the open.
namespace SmallFileRead {

enum class FinalLink { Follow, Refuse };

// The whole content of the plain file at path, at most limit bytes; nullopt otherwise, with
// why (when given) set to the reason: "does not exist", "is not a plain file", "is a
// symbolic link", "is larger than N bytes" or the system's own words.
std::optional<QByteArray> read(const QString& path, qint64 limit, FinalLink finalLink, QString* why = nullptr);

} // namespace SmallFileRead
