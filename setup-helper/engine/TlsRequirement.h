#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace NodeSetup {

// NodeSetup runs on the Qt of the application that carries it, TLS plugins included. Without
// one, Qt fails each HTTPS request only once it is sent ("TLS initialization failed"); the
// run checks first and says what the application must ship.

// Whether Qt has a working TLS backend, and the folder Qt loads its TLS plugins from.
struct TlsSupport
{
    bool available = false;
    QString pluginFolder;
};

// This process's: QSslSocket::supportsSsl() and Qt's plugin folder + "/tls".
TlsSupport systemTlsSupport();

// The sentence that ends the run before its first request when the address is https and
// Qt has no TLS backend; nullopt when the run can go on. The address is shown without a
// user name or password.
std::optional<QString> missingTlsBackend(const QUrl& address, const TlsSupport& tls);

} // namespace NodeSetup
