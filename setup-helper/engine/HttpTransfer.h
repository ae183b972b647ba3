#pragma once

#include "SetupConstants.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>

namespace NodeSetup {

// Transfers run on the calling thread: each call makes its own QNetworkAccessManager and
// runs a local event loop until the reply ends, so the caller may be any thread with no
// event loop of its own (the pipeline's background thread). Redirects and proxies are
// Qt's defaults; HTTP/2 is not used, since over it Qt does not hold back what we have not
// read. Every call fails when no data has arrived for the no-data limit, and when the
// whole transfer has not ended by its deadline. A reply with HTTP status 400 or more is a
// failure (RuntimeError "The server answered N for URL."), a transport failure a
// PlatformError "Fetching <what> from <URL> failed: <Qt's reason>". `what` names the resource in the failure sentences ("the index page");
// URLs in them carry no user name or password.

struct TransferLimits
{
    int noDataMs = SetupConstants::kNoDataTimeLimitMs;
    int deadlineMs = SetupConstants::kListDeadlineMs;
};

// For tests: calls into a transfer at moments that decide its behaviour.
struct TransferHooks
{
    // Right after a request has started, before Qt is told the read limit: stands for this
    // thread losing the processor there.
    std::function<void()> afterRequestStarted;
};

// The whole body of a small resource; more than maxBytes is a RuntimeError.
QByteArray fetchBytes(const QUrl& url, const QString& what, qint64 maxBytes, const TransferLimits& limits = {});

// The same as strictly decoded UTF-8; a body that is not UTF-8, also one cut off inside
// a character, is a PlatformError.
QString fetchText(const QUrl& url, const QString& what, qint64 maxBytes, const TransferLimits& limits = {});

// Called with the fraction of the announced length received so far.
using ProgressHandler = std::function<void(double fraction)>;

// What a completed download left at its destination.
struct DownloadedFile
{
    qint64 bytes = 0;
    QByteArray sha256;  // of exactly the bytes written, 64 lower-case hex digits
};

// Streams source into destination: the body goes to a private temporary file in the
// destination's folder (never whole into memory), hashed as it is written, and is moved
// into place once complete, replacing an existing file. Calls progressHandler for every
// piece when the server announced a length. Over plain HTTP it asks for the package in
// slices (see kDownloadSliceBytes), from the address the first answer came from, each
// checked to continue the one before; a server that ignores the ranges sends the whole
// body at once. On failure nothing of this transfer is left
// behind, and a failed write names the destination and the system's reason.
DownloadedFile download(const QUrl& source, const QString& destination, const ProgressHandler& progressHandler,
                        const TransferLimits& limits = {SetupConstants::kNoDataTimeLimitMs,
                                                        SetupConstants::kPackageDeadlineMs},
                        qint64 maxBytes = SetupConstants::kPackageByteLimit, const TransferHooks& hooks = {});

// How much of the reply Qt may hold in memory before it stops reading from the socket.
// It is also the most Qt reads in one go. Every read costs a round of signals between Qt's
// reading thread and ours, so small reads cost processor time: at 256 KiB about a seventh
// more than at 1 MiB. Every read is also a fresh buffer, and the allocator hands large
// ones back to the system and takes them again, a page fault per page: with 3 MiB a new
// process took twice the page faults of 1 MiB, and the download measured on two cores
// (with the hash's ring, which was larger then) ran about a fifth slower.
inline constexpr qint64 kDownloadReadBufferBytes = qint64(1) * 1024 * 1024;

// How much of the package one plain HTTP request asks for. Qt's reading thread may get a
// response in before it learns the read limit above, and then reads as long as data keeps
// coming, so a request's whole answer can pile up in memory: asking for slices caps that
// at one slice. Each slice costs a new connection, a round trip that is small beside
// 8 MiB even on a slow line. Over HTTPS Qt waits for our thread once the connection is
// encrypted, before it sends the request, so the limit is there in time on the new
// connection each transfer opens.
inline constexpr qint64 kDownloadSliceBytes = qint64(8) * 1024 * 1024;

} // namespace NodeSetup
