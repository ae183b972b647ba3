#include "HttpTransfer.h"

#include "BackgroundSha256.h"
#include "ContentRange.h"
#include "SetupErrors.h"
#include "UrlText.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QTemporaryFile>
#include <QTimer>

#include <cerrno>
#include <memory>
#include <optional>

#include <unistd.h>

namespace NodeSetup {

namespace {

// Writes all of bytes to the file descriptor; 0, or the system's error number. QFile
// reports a write that stopped part-way (a full disk) without the system's reason.
int writeAll(int fd, QByteArrayView bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, size_t(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        done += n;
    }
    return 0;
}

QString secondsText(int milliseconds)
{
    return QString::number(milliseconds / 1000.0);
}

// A limit as a person reads it: whole minutes as minutes, anything else in seconds.
QString limitText(int milliseconds)
{
    constexpr int kMinuteMs = 60 * 1000;
    if (milliseconds >= kMinuteMs && milliseconds % kMinuteMs == 0) {
        const int minutes = milliseconds / kMinuteMs;
        return minutes == 1 ? QStringLiteral("1 minute") : QStringLiteral("%1 minutes").arg(minutes);
    }
    return secondsText(milliseconds) + QStringLiteral(" seconds");
}

// The HTTP status once the reply's head is in, if it says the request failed.
std::optional<int> failedHttpStatus(const QNetworkReply& reply)
{
    const QVariant code = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (code.isValid() && code.toInt() >= 400)
        return code.toInt();
    return std::nullopt;
}

// The body length the server announced, when the bytes read must add up to it: Qt
// decodes a compressed body, whose announced length is that of the compressed form.
std::optional<qint64> announcedLength(const QNetworkReply& reply)
{
    const QVariant length = reply.header(QNetworkRequest::ContentLengthHeader);
    if (!length.isValid())
        return std::nullopt;
    const QByteArray encoding = reply.rawHeader("Content-Encoding").trimmed().toLower();
    if (!encoding.isEmpty() && encoding != "identity")
        return std::nullopt;
    return length.toLongLong();
}

// One request on this thread: the reply, a loop that runs until it ends, a watch that
// aborts it when no data has arrived for the limit, and a deadline for the whole of it,
// since a server that sends a byte now and then never trips the watch.
class Transfer
{
public:
    // readBufferBytes: how much of the reply Qt may hold before it stops reading.
    // rawHeaders: added to the request, as name and value.
    Transfer(const QUrl& url, const TransferLimits& limits, qint64 readBufferBytes,
             const QList<std::pair<QByteArray, QByteArray>>& rawHeaders = {}, const TransferHooks& hooks = {})
        : m_url(url), m_limits(limits)
    {
        QNetworkRequest request(url);
        for (const auto& [name, value] : rawHeaders)
            request.setRawHeader(name, value);
        // Over HTTP/2 Qt lets the server send more as soon as its own thread has received a
        // piece, not once we have read it, so the read limit below holds nothing back: with a
        // disk slower than the network, 118 MiB of a 160 MiB download piled up in memory.
        // Over HTTP/1.1 Qt stops reading from the socket at the limit.
        request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        m_reply.reset(m_manager.get(request));
        if (hooks.afterRequestStarted)
            hooks.afterRequestStarted();
        // At once: Qt's reading thread learns the limit from an event that can only be queued
        // after get() has queued the request's start, and reads without it until then. Over a
        // new HTTPS connection, as every first request here has, it waits for this thread
        // after the handshake, before it sends the request, so the limit is always there
        // first (a 100 ms pause here: 4.4 MiB). Over plain HTTP
        // nothing waits: a pause of 2 ms here lets a fast server's body in first, and Qt's
        // read loop does not look at its events again while data keeps coming, so from
        // 127.0.0.1 it took all 160 MiB. Qt has no way to hand the limit over earlier, so
        // the package is asked for in slices there.
        m_reply->setReadBufferSize(readBufferBytes);
        // Qt follows a redirect with a new request whose reading side starts without the
        // limit, and sets that request up in an event it queues before telling us. Queued
        // behind it, the limit reaches the reading side right after the request starts, as
        // early as for the first request; waiting for the new response's head left our
        // thread's reaction time unlimited, tens of MiB on a busy machine.
        QObject::connect(m_reply.get(), &QNetworkReply::redirected, &m_loop, [this, readBufferBytes] {
            QMetaObject::invokeMethod(
                m_reply.get(), [this, readBufferBytes] { m_reply->setReadBufferSize(readBufferBytes); },
                Qt::QueuedConnection);
        });
        m_watch.setSingleShot(true);
        QObject::connect(&m_watch, &QTimer::timeout, &m_loop, [this] { stop(Stop::NoData); });
        m_deadline.setSingleShot(true);
        m_deadline.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_deadline, &QTimer::timeout, &m_loop, [this] { stop(Stop::Deadline); });
        const auto dataArrived = [this] { m_watch.start(m_limits.noDataMs); };
        QObject::connect(m_reply.get(), &QNetworkReply::metaDataChanged, &m_loop, dataArrived);
        QObject::connect(m_reply.get(), &QNetworkReply::readyRead, &m_loop, dataArrived);
        QObject::connect(m_reply.get(), &QNetworkReply::redirected, &m_loop, dataArrived);
        QObject::connect(m_reply.get(), &QNetworkReply::finished, &m_loop, &QEventLoop::quit);
    }

    QNetworkReply& reply() { return *m_reply; }
    QEventLoop& loop() { return m_loop; }

    void run() { run(m_limits.deadlineMs); }

    // With what is left of a deadline that began earlier; a failure still names the whole.
    void run(qint64 remainingMs)
    {
        m_watch.start(m_limits.noDataMs);
        m_deadline.start(int(qBound(qint64(0), remainingMs, qint64(m_limits.deadlineMs))));
        if (!m_reply->isFinished())
            m_loop.exec();
        m_watch.stop();
        m_deadline.stop();
    }

    // Ends the transfer early; the caller has its own reason.
    void refuse()
    {
        m_refused = true;
        if (m_reply->isRunning())
            m_reply->abort();
    }

    // Throws for a reply that ended badly: a time-out first, then a failing HTTP status
    // (Qt also flags those as errors, with a less helpful text), then transport errors,
    // then a body shorter than the length the server announced.
    void throwIfFailed(const QString& what, qint64 bodyBytes) const
    {
        if (m_stop == Stop::NoData) {
            throw PlatformError(QStringLiteral("No data arrived from %1 for %2 seconds while fetching %3.")
                                    .arg(shownURL(m_url), secondsText(m_limits.noDataMs), what));
        }
        if (m_stop == Stop::Deadline) {
            throw PlatformError(QStringLiteral("Fetching %1 from %2 took longer than its limit of %3, so it was stopped.")
                                    .arg(what, shownURL(m_url), limitText(m_limits.deadlineMs)));
        }
        if (const auto status = failedHttpStatus(*m_reply)) {
            throw RuntimeError(
                QStringLiteral("The server answered %1 for %2.").arg(QString::number(*status), shownURL(m_url)));
        }
        // Qt's texts name the cause ("Connection refused") but seldom what was fetched; they
        // may quote the URL, the one asked for or one redirected to.
        if (m_reply->error() != QNetworkReply::NoError) {
            throw PlatformError(QStringLiteral("Fetching %1 from %2 failed: %3")
                                    .arg(what, shownURL(m_url),
                                         withoutUserInfo(withoutUserInfo(m_reply->errorString(), m_url), m_reply->url())));
        }
        // Qt takes a connection closed early for the end of the body.
        const std::optional<qint64> announced = announcedLength(*m_reply);
        if (announced && *announced != bodyBytes) {
            throw PlatformError(QStringLiteral("The transfer from %1 ended after %2 of %3 bytes.")
                                    .arg(shownURL(m_url), QString::number(bodyBytes), QString::number(*announced)));
        }
    }

    bool refused() const { return m_refused; }

private:
    enum class Stop { None, NoData, Deadline };

    // The first limit reached is the reason; aborting ends the loop.
    void stop(Stop reason)
    {
        if (m_stop == Stop::None)
            m_stop = reason;
        m_reply->abort();
    }

    QUrl m_url;
    TransferLimits m_limits;
    QNetworkAccessManager m_manager;
    std::unique_ptr<QNetworkReply> m_reply;
    QEventLoop m_loop;
    QTimer m_watch;
    QTimer m_deadline;
    Stop m_stop = Stop::None;
    bool m_refused = false;
};

} // namespace

QByteArray fetchBytes(const QUrl& url, const QString& what, qint64 maxBytes, const TransferLimits& limits)
{
    Transfer transfer(url, limits, qMin<qint64>(maxBytes + 1, kDownloadReadBufferBytes));
    QNetworkReply& reply = transfer.reply();
    QByteArray body;
    bool tooLarge = false;
    const auto take = [&] {
        if (tooLarge || !reply.isOpen())  // an aborted reply is closed
            return;
        body += reply.readAll();
        if (body.size() > maxBytes) {
            tooLarge = true;
            body.clear();
            transfer.refuse();
        }
    };
    QObject::connect(&reply, &QNetworkReply::readyRead, &transfer.loop(), take);
    transfer.run();
    take();
    if (tooLarge && !failedHttpStatus(reply)) {
        throw RuntimeError(QStringLiteral("%1 at %2 is larger than %3 MiB, so it was not read further.")
                               .arg(what.left(1).toUpper() + what.mid(1), shownURL(url),
                                    QString::number(maxBytes / (qint64(1024) * 1024))));
    }
    transfer.throwIfFailed(what, body.size());
    return body;
}

QString fetchText(const QUrl& url, const QString& what, qint64 maxBytes, const TransferLimits& limits)
{
    const QByteArray body = fetchBytes(url, what, maxBytes, limits);
    // Stateless: a sequence cut off at the very end is an error, not kept for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom | QStringDecoder::Flag::Stateless);
    QString text = decoder(body);
    if (decoder.hasError())
        throw PlatformError(QStringLiteral("The page at %1 is not valid UTF-8 text.").arg(shownURL(url)));
    return text;
}

namespace {

// The validator a later slice sends as If-Range, so that a file replaced on the server
// comes back whole (and is refused) instead of being mixed: a strong ETag, else the
// modification date. A weak ETag never matches there.
QByteArray rangeValidator(const QNetworkReply& reply)
{
    QByteArray etag = reply.rawHeader("ETag").trimmed();
    if (!etag.isEmpty() && !etag.startsWith("W/"))
        return etag;
    return reply.rawHeader("Last-Modified").trimmed();
}

// A header's value as a failure sentence may quote it.
QString quotedHeader(const QNetworkReply& reply, const QByteArray& name)
{
    constexpr qsizetype kShownBytes = 80;
    const QByteArray value = reply.rawHeader(name);
    if (value.isEmpty())
        return QStringLiteral("no %1").arg(QString::fromLatin1(name));
    return QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(name), QString::fromLatin1(value.left(kShownBytes)));
}

} // namespace

DownloadedFile download(const QUrl& source, const QString& destination, const ProgressHandler& progressHandler,
                        const TransferLimits& limits, qint64 maxBytes, const TransferHooks& hooks)
{
    const QFileInfo destinationInfo(destination);
    const auto cannotWrite = [&](const QString& reason) {
        return PlatformError(QStringLiteral("The installer package could not be written to %1: %2.").arg(destination, reason));
    };
    // Private (0600) and in the destination's folder, so the final move is a rename.
    QTemporaryFile partial(destinationInfo.absolutePath() + QStringLiteral("/.") + destinationInfo.fileName()
                           + QStringLiteral(".XXXXXX.part"));
    if (!partial.open())
        throw cannotWrite(partial.errorString());
    const int out = partial.handle();
    const QString what = QStringLiteral("the installer package");

    DownloadedFile result;
    // The ring holds two of Qt's reads, so one can be filled while the hash takes the other.
    static_assert(BackgroundSha256::kDefaultCapacity == 2 * kDownloadReadBufferBytes);
    BackgroundSha256 hash;
    QString writeError;
    bool tooLarge = false;
    // Copies what the reply holds into the hash's room, writes it from there while it is
    // still in the processor's cache, then hands it to the hash, which so covers exactly
    // the bytes on disk.
    const auto storeAvailable = [&](QNetworkReply& reply) {
        while (reply.bytesAvailable() > 0) {
            const BackgroundSha256::Room room = hash.room();
            const qint64 size = reply.read(room.data, room.size);
            if (size <= 0)
                break;  // a reply that cannot be read says why when it ends
            if (result.bytes + size > maxBytes) {
                tooLarge = true;
                return false;
            }
            if (const int error = writeAll(out, QByteArrayView(room.data, size))) {
                writeError = qt_error_string(error);
                return false;
            }
            hash.commit(size);
            result.bytes += size;
        }
        return true;
    };
    const auto throwIfStoreFailed = [&] {
        if (tooLarge) {
            throw RuntimeError(QStringLiteral("The installer package at %1 is larger than %2 MiB, so it was not read further.")
                                   .arg(shownURL(source), QString::number(maxBytes / (qint64(1024) * 1024))));
        }
        if (!writeError.isEmpty())
            throw cannotWrite(writeError);
    };

    // Slices over plain HTTP only: there Qt may learn its read limit too late. A redirect
    // from HTTPS to plain HTTP is refused by Qt's default policy.
    const bool askSlices = source.scheme() == QLatin1String("http");
    QUrl from = source;
    std::optional<ContentRange> wholeFile;  // the first slice's answer, once the server sends slices
    QByteArray validator;
    QElapsedTimer clock;
    clock.start();
    do {
        const qint64 askedLast = result.bytes + kDownloadSliceBytes - 1;
        QList<std::pair<QByteArray, QByteArray>> headers;
        if (askSlices) {
            headers.append({"Range", "bytes=" + QByteArray::number(result.bytes) + '-' + QByteArray::number(askedLast)});
            if (wholeFile && !validator.isEmpty())
                headers.append({"If-Range", validator});
        }
        Transfer transfer(from, limits, kDownloadReadBufferBytes, headers, hooks);
        QNetworkReply& reply = transfer.reply();
        const qint64 sliceStart = result.bytes;
        std::optional<ContentRange> slice;
        QString sliceError;
        bool answerChecked = false;
        // Whether this answer continues the download: the first may be the whole body (a
        // server that ignores ranges) or its first slice; every later one must be the next
        // slice of the same file.
        const auto checkAnswer = [&] {
            answerChecked = true;
            const bool isSlice = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 206;
            if (!askSlices || (!wholeFile && !isSlice))
                return true;
            slice = parseContentRange(reply.rawHeader("Content-Range"));
            if (wholeFile && (!isSlice || (slice && slice->total != wholeFile->total))) {
                sliceError = QStringLiteral("The installer package at %1 changed on the server during the download, so it was stopped.")
                                 .arg(shownURL(source));
                return false;
            }
            if (!slice || !continuesDownload(*slice, sliceStart, askedLast, wholeFile ? wholeFile->total : slice->total)) {
                sliceError = QStringLiteral("The server at %1 answered the request for bytes %2-%3 of the installer package with %4, so the download was stopped.")
                                 .arg(shownURL(from), QString::number(sliceStart), QString::number(askedLast),
                                      quotedHeader(reply, "Content-Range"));
                return false;
            }
            if (!wholeFile) {
                wholeFile = slice;
                validator = rangeValidator(reply);
                if (wholeFile->total > maxBytes) {
                    tooLarge = true;
                    return false;
                }
            }
            return true;
        };
        // Progress is counted here rather than taken from Qt's downloadProgress, which Qt
        // holds back to a few signals per second and ends with a made-up total.
        QObject::connect(&reply, &QNetworkReply::readyRead, &transfer.loop(), [&] {
            if (transfer.refused()) {
                reply.readAll();
                return;
            }
            if (failedHttpStatus(reply)) {  // the error page is not wanted
                reply.readAll();
                transfer.refuse();
                return;
            }
            if ((!answerChecked && !checkAnswer()) || !storeAvailable(reply)) {
                transfer.refuse();
                return;
            }
            const std::optional<qint64> total = wholeFile ? wholeFile->total : announcedLength(reply);
            if (total && *total > 0 && progressHandler)
                progressHandler(double(result.bytes) / double(*total));
        });
        transfer.run(limits.deadlineMs - clock.elapsed());

        throwIfStoreFailed();
        if (!sliceError.isEmpty())
            throw RuntimeError(sliceError);
        if (!transfer.refused() && reply.isOpen()) {
            // An answer without a body has not been looked at yet.
            const bool unchecked = !answerChecked && reply.error() == QNetworkReply::NoError && !failedHttpStatus(reply);
            if ((unchecked && !checkAnswer()) || !storeAvailable(reply)) {
                throwIfStoreFailed();
                throw RuntimeError(sliceError);
            }
        }
        transfer.throwIfFailed(what, result.bytes - sliceStart);
        if (slice && result.bytes - sliceStart != slice->length()) {
            throw PlatformError(QStringLiteral("The transfer from %1 ended after %2 of %3 bytes.")
                                    .arg(shownURL(from), QString::number(result.bytes), QString::number(slice->total)));
        }
        from = reply.url();  // later slices skip the redirects
    } while (wholeFile && result.bytes < wholeFile->total);

    if (!QFile::exists(partial.fileName()))
        throw RuntimeError(QStringLiteral("Download did not produce an installer file."));

    if (QFile::exists(destination) || destinationInfo.isSymLink()) {
        QFile existing(destination);
        if (!existing.remove()) {
            throw PlatformError(QStringLiteral("The existing file %1 could not be removed: %2")
                                    .arg(destination, existing.errorString()));
        }
    }
    if (!partial.rename(destination))
        throw PlatformError(QStringLiteral("The download could not be moved to %1: %2").arg(destination, partial.errorString()));
    partial.setAutoRemove(false);  // it is the destination now
    result.sha256 = hash.hexResult();
    return result;
}

} // namespace NodeSetup
