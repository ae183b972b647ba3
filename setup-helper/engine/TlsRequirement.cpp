/*
 * Asks Qt whether TLS works and words the error for a missing backend; the check takes its
 * TlsSupport as an argument, so it can be run with values other than this process's.
 */
#include "TlsRequirement.h"

#include "UrlText.h"

#include <QLibraryInfo>
#include <QSslSocket>

namespace NodeSetup {

TlsSupport systemTlsSupport()
{
    return {QSslSocket::supportsSsl(), QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/tls")};
}

std::optional<QString> missingTlsBackend(const QUrl& address, const TlsSupport& tls)
{
    if (tls.available || address.scheme() != QLatin1String("https"))
        return std::nullopt;
    return QStringLiteral("Qt has no TLS backend, so nothing can be downloaded from %1: no working TLS plugin is in "
                          "\u201C%2\u201D. The application that carries NodeSetup must ship one of Qt's TLS plugins "
                          "there (on macOS libqsecuretransportbackend.dylib).")
        .arg(shownURL(address), tls.pluginFolder);
}

} // namespace NodeSetup
