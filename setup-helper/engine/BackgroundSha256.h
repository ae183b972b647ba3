#pragma once

#include "Sha256.h"

#include <QByteArray>
#include <QByteArrayView>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace NodeSetup {

// An incremental SHA-256 computed on a thread of its own, so that the thread that receives
// and writes a download never waits for the hash: on a fast link the hash costs about as
// much as the writing. The bytes travel in pieces that the hash owns while they wait: the
// caller fills an empty piece, writes it and hands it over; pieces are hashed in the order
// they are added and then reused, so a download needs no more than kQueuedPieces + 1 of
// them however long it is. One thread fills and adds the pieces.
class BackgroundSha256
{
public:
    // Small enough that a piece is still in the processor's cache when it is hashed.
    static constexpr qsizetype kPieceBytes = qsizetype(256) * 1024;
    static constexpr int kQueuedPieces = 8;

    // Room for kPieceBytes, of which the first size bytes count.
    struct Piece
    {
        std::unique_ptr<char[]> bytes;
        qsizetype size = 0;
        QByteArrayView view() const { return {bytes.get(), size}; }
    };

    BackgroundSha256();
    // Stops the thread; pieces not yet hashed are dropped.
    ~BackgroundSha256();
    BackgroundSha256(const BackgroundSha256&) = delete;
    BackgroundSha256& operator=(const BackgroundSha256&) = delete;

    // A piece to fill: a hashed one again when there is one. Waits while kQueuedPieces wait
    // to be hashed, which bounds memory when the hash falls behind.
    Piece emptyPiece();
    // Queues the piece's bytes for hashing, after those added before.
    void addPiece(Piece piece);
    // Waits until every piece is hashed; the digest as 64 lower-case hex digits. Call once.
    QByteArray hexResult();

private:
    void hashPieces();

    Sha256 m_hash;  // only the thread touches it until it has ended
    std::mutex m_mutex;
    std::condition_variable m_piecesQueued;
    std::condition_variable m_pieceHashed;
    std::deque<Piece> m_queue;
    std::vector<Piece> m_spare;
    int m_hashing = 0;  // pieces taken from the queue and not yet back among the spares
    bool m_hasherIdle = false;
    bool m_fillerWaiting = false;
    bool m_noMorePieces = false;
    bool m_stop = false;
    std::thread m_thread;  // last, so that it starts after the members it uses
};

} // namespace NodeSetup
