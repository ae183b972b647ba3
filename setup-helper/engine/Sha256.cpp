/*
 * Three interchangeable implementations of one incremental hash, chosen when compiling:
 * CommonCrypto on Apple platforms, libcrypto when NODESETUP_HAVE_OPENSSL is defined,
 * QCryptographicHash otherwise. In each, the constructor prepares the context inside State,
 * addData() feeds it in call order, and hexResult() closes it and turns the raw digest into hex.
 * State is complete only here, which keeps the crypto headers out of the class's own header.
 */
#include "Sha256.h"

#include <algorithm>
#include <stdexcept>

#if defined(__APPLE__)
#include <CommonCrypto/CommonDigest.h>
#elif defined(NODESETUP_HAVE_OPENSSL)
#include <openssl/evp.h>
#else
#include <QCryptographicHash>
#endif

namespace NodeSetup {

#if defined(__APPLE__)

struct Sha256::State
{
    CC_SHA256_CTX context;
};

Sha256::Sha256() : m_state(std::make_unique<State>())
{
    CC_SHA256_Init(&m_state->context);
}

void Sha256::addData(QByteArrayView bytes)
{
    // CommonCrypto takes 32-bit lengths.
    constexpr qsizetype kPiece = qsizetype(1) << 30;
    // 2.5 GiB goes in as pieces of 1, 1 and 0.5 GiB; empty input skips the loop.
    for (qsizetype at = 0; at < bytes.size(); at += kPiece) {
        const qsizetype size = std::min(kPiece, bytes.size() - at);
        CC_SHA256_Update(&m_state->context, bytes.data() + at, CC_LONG(size));
    }
}

QByteArray Sha256::hexResult()
{
    QByteArray digest(CC_SHA256_DIGEST_LENGTH, Qt::Uninitialized);
    CC_SHA256_Final(reinterpret_cast<unsigned char*>(digest.data()), &m_state->context);
    return digest.toHex();
}

#elif defined(NODESETUP_HAVE_OPENSSL)

struct Sha256::State
{
    EVP_MD_CTX* context = nullptr;
    // Accepts null, so it also holds when EVP_MD_CTX_new() failed and the constructor throws.
    ~State() { EVP_MD_CTX_free(context); }
};

Sha256::Sha256() : m_state(std::make_unique<State>())
{
    m_state->context = EVP_MD_CTX_new();
    if (!m_state->context || EVP_DigestInit_ex(m_state->context, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 is not available from libcrypto");
}

void Sha256::addData(QByteArrayView bytes)
{
    if (!bytes.isEmpty())
        EVP_DigestUpdate(m_state->context, bytes.data(), size_t(bytes.size()));
}

QByteArray Sha256::hexResult()
{
    QByteArray digest(EVP_MAX_MD_SIZE, Qt::Uninitialized);
    unsigned int length = 0;
    EVP_DigestFinal_ex(m_state->context, reinterpret_cast<unsigned char*>(digest.data()), &length);
    // The buffer fits the largest digest; SHA-256 fills 32 bytes, and the uninitialised rest must
    // not reach the hex text.
    digest.truncate(qsizetype(length));
    return digest.toHex();
}

#else

struct Sha256::State
{
    QCryptographicHash hash{QCryptographicHash::Sha256};
};

Sha256::Sha256() : m_state(std::make_unique<State>()) {}

void Sha256::addData(QByteArrayView bytes)
{
    m_state->hash.addData(bytes);
}

QByteArray Sha256::hexResult()
{
    return m_state->hash.result().toHex();
}

#endif

// Defined here because unique_ptr needs the complete State to delete it.
Sha256::~Sha256() = default;

} // namespace NodeSetup
