#pragma once

#include <QByteArray>
#include <QString>

namespace SafeFileWrite {

// Puts content at target as a whole new file, in a way that is safe in a folder other
// users can write to (the shared temporary folder): a symbolic link, a folder or a file
// owned by someone else at target is refused, never followed or written into; the content
// goes to a fresh private file beside target, which is then renamed over it, so a reader
// sees the earlier file or the finished one, never a mixture. Returns false when target
// cannot be replaced safely or a step fails; target is then left as it was.
bool replaceFile(const QString& target, const QByteArray& content);

} // namespace SafeFileWrite
