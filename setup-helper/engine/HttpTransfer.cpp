#include "HttpTransfer.h"

#include "InstallLog.h"
#include "SetupErrors.h"
#include "StatusSink.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QTemporaryFile>

#include <cmath>
#include <memory>
#include <optional>

namespace NodeSetup {

namespace {

QString urlText(const QUrl& url)
{
    return url.toString(QUrl::FullyEncoded);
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

RuntimeError serverAnswered(int status, const QUrl& url)
{
    return RuntimeError(QStringLiteral("The server answered %1 for %2.").arg(QString::number(status), urlText(url)));
}

// Throws for a reply that ended badly: a failing HTTP status first (Qt also flags those
// as errors, with a less helpful text), then transport errors, then a body shorter than
// the length the server announced.
void throwIfFailed(const QNetworkReply& reply, const QUrl& url, qint64 bodyBytes)
{
    if (const auto status = failedHttpStatus(reply))
        throw serverAnswered(*status, url);
    if (reply.error() != QNetworkReply::NoError)
        throw PlatformError(reply.errorString());
    // Qt takes a connection closed early for the end of the body.
    const std::optional<qint64> announced = announcedLength(reply);
    if (announced && *announced != bodyBytes) {
        throw PlatformError(QStringLiteral("The transfer from %1 ended after %2 of %3 bytes.")
                                .arg(urlText(url), QString::number(bodyBytes), QString::number(*announced)));
    }
}

std::unique_ptr<QNetworkReply> startGet(QNetworkAccessManager& manager, const QUrl& url)
{
    QNetworkRequest request(url);
    return std::unique_ptr<QNetworkReply>(manager.get(request));
}

} // namespace

QByteArray fetchBytes(const QUrl& url)
{
    QNetworkAccessManager manager;
    const auto reply = startGet(manager, url);
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    QByteArray body = reply->readAll();
    throwIfFailed(*reply, url, body.size());
    return body;
}

QString fetchText(const QUrl& url)
{
    const QByteArray body = fetchBytes(url);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder(body);
    if (decoder.hasError())
        throw PlatformError(QStringLiteral("The page at %1 is not valid UTF-8 text.").arg(urlText(url)));
    return text;
}

DownloadProgressStatus downloadProgressStatus(double fraction)
{
    // Neither value is clamped: a server sending more than it announced shows more.
    const double hundredths = std::isfinite(fraction) ? std::trunc(fraction * 100) : 0;
    return {QStringLiteral("Downloading Node.js installer... %1%").arg(QString::number(hundredths, 'f', 0)),
            fraction * 70 + 10};
}

void download(const QUrl& source, const QString& destination, const InstallLog& log, StatusSink& status)
{
    log.log(QStringLiteral("Downloading installer: ") + urlText(source));

    const QFileInfo destinationInfo(destination);
    // Private (0600) and in the destination's folder, so the final move is a rename.
    QTemporaryFile partial(destinationInfo.absolutePath() + QStringLiteral("/.") + destinationInfo.fileName()
                           + QStringLiteral(".XXXXXX.part"));
    if (!partial.open()) {
        throw PlatformError(QStringLiteral("A temporary file could not be created in %1: %2")
                                .arg(destinationInfo.absolutePath(), partial.errorString()));
    }

    QNetworkAccessManager manager;
    const auto reply = startGet(manager, source);
    reply->setReadBufferSize(kDownloadReadBufferBytes);

    QEventLoop loop;
    qint64 written = 0;
    bool refused = false;  // a failing status or a write error: the rest is not wanted
    QString writeError;
    const auto refuseIfFailed = [&] {
        if (!refused && failedHttpStatus(*reply)) {
            refused = true;
            if (reply->error() == QNetworkReply::NoError)  // Qt may have flagged it already
                reply->abort();
        }
        return refused;
    };
    // Progress is counted here rather than taken from Qt's downloadProgress, which Qt
    // holds back to a few signals per second and ends with a made-up total.
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&] {
        if (refuseIfFailed()) {
            reply->readAll();  // the rest is not wanted
            return;
        }
        const QByteArray chunk = reply->readAll();
        if (partial.write(chunk) != chunk.size()) {
            refused = true;
            writeError = partial.errorString();
            reply->abort();
            return;
        }
        written += chunk.size();
        const std::optional<qint64> total = announcedLength(*reply);
        if (total && *total > 0) {
            const DownloadProgressStatus progress = downloadProgressStatus(double(written) / double(*total));
            status.setStatus(progress.text, progress.percent);
        }
    });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();

    if (!writeError.isEmpty())
        throw PlatformError(QStringLiteral("The download could not be written to %1: %2").arg(partial.fileName(), writeError));
    if (!refused) {
        const QByteArray rest = reply->readAll();
        if (partial.write(rest) != rest.size())
            throw PlatformError(QStringLiteral("The download could not be written to %1: %2").arg(partial.fileName(), partial.errorString()));
        written += rest.size();
    }
    throwIfFailed(*reply, source, written);
    if (!partial.flush())
        throw PlatformError(QStringLiteral("The download could not be written to %1: %2").arg(partial.fileName(), partial.errorString()));
    if (!QFile::exists(partial.fileName()))
        throw RuntimeError(QStringLiteral("Download did not produce an installer file."));

    if (QFile::exists(destination) || destinationInfo.isSymLink()) {
        QFile existing(destination);
        if (!existing.remove()) {
            throw PlatformError(QStringLiteral("The existing file %1 could not be removed: %2")
                                    .arg(destination, existing.errorString()));
        }
    }
    if (!partial.rename(destination)) {
        throw PlatformError(QStringLiteral("The download could not be moved to %1: %2").arg(destination, partial.errorString()));
    }
    partial.setAutoRemove(false);  // it is the destination now
    log.log(QStringLiteral("Downloaded installer to: ") + destination);
}

} // namespace NodeSetup
