#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <memory>

namespace NodeSetup {

// An incremental SHA-256, fed piece by piece as bytes pass by. It uses the platform's
// crypto library where there is one (CommonCrypto on macOS, OpenSSL's libcrypto
// elsewhere) and Qt's own hash otherwise.
class Sha256
{
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void addData(QByteArrayView bytes);
    // The digest of everything added, as 64 lower-case hex digits. Call once, at the end.
    QByteArray hexResult();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace NodeSetup
