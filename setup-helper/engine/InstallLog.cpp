#include "InstallLog.h"

#include "SetupErrors.h"

#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>

#include <filesystem>
#include <system_error>

namespace NodeSetup {

void InstallLog::prepareLog() const
{
    const QString folder = QFileInfo(m_path).path();
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(QFile::encodeName(folder).toStdString()), error);
    if (error) {
        throw PlatformError(QStringLiteral("The folder \u201C%1\u201D could not be created: %2")
                                .arg(folder, QString::fromLocal8Bit(error.message())));
    }
}

QString InstallLog::entry(const QDateTime& moment, const QString& message)
{
    return moment.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" +0000 ") + message
         + QLatin1Char('\n');
}

void InstallLog::log(const QString& message) const noexcept
{
    try {
        QStringEncoder encoder(QStringEncoder::Utf8);
        const QByteArray bytes = encoder(entry(QDateTime::currentDateTimeUtc(), message));
        if (encoder.hasError() || bytes.isEmpty())
            return;  // a text that is not valid Unicode is not written at all
        QFile file(m_path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
            return;
        file.write(bytes);
    } catch (...) {
        // Logging never stops a run.
    }
}

} // namespace NodeSetup
