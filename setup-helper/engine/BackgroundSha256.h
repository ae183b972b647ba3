#pragma once

#include "Sha256.h"

#include <QByteArray>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace NodeSetup {

// An incremental SHA-256 computed on a thread of its own, so that the thread that receives
// and writes a download never waits for the hash: on a fast link the hash costs about as
// much as the writing. Pieces are hashed in the order they are added; each is shared, not
// copied (a later change of the caller's copy detaches it). At most kPendingLimit bytes
// wait to be hashed: addData blocks while more are pending, so memory stays bounded when
// the hash falls behind.
class BackgroundSha256
{
public:
    static constexpr qsizetype kPendingLimit = qsizetype(2) * 1024 * 1024;

    BackgroundSha256();
    // Stops the thread; pieces not yet hashed are dropped.
    ~BackgroundSha256();
    BackgroundSha256(const BackgroundSha256&) = delete;
    BackgroundSha256& operator=(const BackgroundSha256&) = delete;

    void addData(const QByteArray& piece);
    // Waits until every piece is hashed; the digest as 64 lower-case hex digits. Call once.
    QByteArray hexResult();

private:
    void hashPieces();

    Sha256 m_hash;  // only the thread touches it until it has ended
    std::mutex m_mutex;
    std::condition_variable m_piecesWaiting;
    std::condition_variable m_roomMade;
    std::deque<QByteArray> m_pending;
    qsizetype m_pendingBytes = 0;  // also counts the pieces being hashed
    bool m_hasherIdle = false;
    bool m_adderWaiting = false;
    bool m_noMorePieces = false;
    bool m_stop = false;
    std::thread m_thread;  // last, so that it starts after the members it uses
};

} // namespace NodeSetup
