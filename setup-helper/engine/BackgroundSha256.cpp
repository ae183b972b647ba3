#include "BackgroundSha256.h"

#include <utility>

namespace NodeSetup {

BackgroundSha256::BackgroundSha256() : m_thread([this] { hashPieces(); }) {}

BackgroundSha256::~BackgroundSha256()
{
    if (!m_thread.joinable())
        return;
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_piecesQueued.notify_one();
    m_thread.join();
}

BackgroundSha256::Piece BackgroundSha256::emptyPiece()
{
    std::unique_lock lock(m_mutex);
    // A full queue is let drain to half before the filler goes on, so that the two threads
    // wake each other once per few pieces rather than for every piece.
    if (int(m_queue.size()) + m_hashing >= kQueuedPieces) {
        m_fillerWaiting = true;
        m_pieceHashed.wait(lock, [&] { return int(m_queue.size()) + m_hashing <= kQueuedPieces / 2; });
        m_fillerWaiting = false;
    }
    if (m_spare.empty())
        return {std::make_unique<char[]>(size_t(kPieceBytes)), 0};
    Piece piece = std::move(m_spare.back());
    m_spare.pop_back();
    piece.size = 0;
    return piece;
}

void BackgroundSha256::addPiece(Piece piece)
{
    if (piece.size <= 0)
        return;
    std::unique_lock lock(m_mutex);
    m_queue.push_back(std::move(piece));
    // Waking a thread costs a system call: only when the hasher sleeps.
    const bool wake = m_hasherIdle;
    lock.unlock();
    if (wake)
        m_piecesQueued.notify_one();
}

QByteArray BackgroundSha256::hexResult()
{
    {
        const std::lock_guard lock(m_mutex);
        m_noMorePieces = true;
    }
    m_piecesQueued.notify_one();
    m_thread.join();
    return m_hash.hexResult();
}

void BackgroundSha256::hashPieces()
{
    std::unique_lock lock(m_mutex);
    while (true) {
        m_hasherIdle = true;
        m_piecesQueued.wait(lock, [&] { return m_stop || m_noMorePieces || !m_queue.empty(); });
        m_hasherIdle = false;
        if (m_stop || m_queue.empty())
            return;  // stopped, or every piece is hashed
        Piece piece = std::move(m_queue.front());
        m_queue.pop_front();
        ++m_hashing;
        lock.unlock();
        m_hash.addData(piece.view());
        lock.lock();
        --m_hashing;
        m_spare.push_back(std::move(piece));
        if (m_fillerWaiting && int(m_queue.size()) + m_hashing <= kQueuedPieces / 2)
            m_pieceHashed.notify_one();
    }
}

} // namespace NodeSetup
