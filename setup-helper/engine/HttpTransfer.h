#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace NodeSetup {

class InstallLog;
class StatusSink;

// Transfers run on the calling thread: each call makes its own QNetworkAccessManager and
// runs a local event loop until the reply ends, so the caller may be any thread with no
// event loop of its own (the pipeline's background thread). Redirects, time-outs and
// proxies are Qt's defaults. A reply with HTTP status 400 or more is a failure
// (RuntimeError "The server answered N for URL."), a transport failure a PlatformError.

// The whole body of a small resource (an index page, a checksum list).
QByteArray fetchBytes(const QUrl& url);

// The whole body as strictly decoded UTF-8; a body that is not UTF-8 is a PlatformError.
QString fetchText(const QUrl& url);

// The status text and bar percent shown for a download that has reached this fraction:
// "Downloading Node.js installer... " + whole percent + "%", and 10 + 70 * fraction.
struct DownloadProgressStatus
{
    QString text;
    double percent = 0;
};
DownloadProgressStatus downloadProgressStatus(double fraction);

// Streams source into destination: the body goes to a private temporary file in the
// destination's folder (never whole into memory) and is moved into place once complete,
// replacing an existing file. Reports progress through status.setStatus when the server
// announced a length. Logs "Downloading installer: <url>" first and, on success only,
// "Downloaded installer to: <path>". On failure nothing of this transfer is left behind.
void download(const QUrl& source, const QString& destination, const InstallLog& log, StatusSink& status);

// How much of the reply Qt may hold in memory before it stops reading from the socket.
inline constexpr qint64 kDownloadReadBufferBytes = qint64(4) * 1024 * 1024;

} // namespace NodeSetup
