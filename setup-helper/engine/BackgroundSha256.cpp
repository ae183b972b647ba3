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
    m_piecesWaiting.notify_one();
    m_thread.join();
}

void BackgroundSha256::addData(const QByteArray& piece)
{
    if (piece.isEmpty())
        return;
    std::unique_lock lock(m_mutex);
    // One piece larger than the limit still goes in, on its own.
    m_adderWaiting = true;
    m_roomMade.wait(lock, [&] { return m_pendingBytes == 0 || m_pendingBytes + piece.size() <= kPendingLimit; });
    m_adderWaiting = false;
    m_pending.push_back(piece);
    m_pendingBytes += piece.size();
    // Waking a thread costs a system call: only when the hasher sleeps.
    const bool wake = m_hasherIdle;
    lock.unlock();
    if (wake)
        m_piecesWaiting.notify_one();
}

QByteArray BackgroundSha256::hexResult()
{
    {
        const std::lock_guard lock(m_mutex);
        m_noMorePieces = true;
    }
    m_piecesWaiting.notify_one();
    m_thread.join();
    return m_hash.hexResult();
}

void BackgroundSha256::hashPieces()
{
    std::deque<QByteArray> batch;
    std::unique_lock lock(m_mutex);
    while (true) {
        m_hasherIdle = true;
        m_piecesWaiting.wait(lock, [&] { return m_stop || m_noMorePieces || !m_pending.empty(); });
        m_hasherIdle = false;
        if (m_stop || m_pending.empty())
            return;  // stopped, or every piece is hashed
        // Everything pending at once; room is made piece by piece, so that the adder
        // never waits for a whole batch.
        batch.swap(m_pending);
        while (!batch.empty() && !m_stop) {
            const QByteArray piece = std::move(batch.front());
            batch.pop_front();
            lock.unlock();
            m_hash.addData(piece);
            lock.lock();
            m_pendingBytes -= piece.size();
            if (m_adderWaiting)
                m_roomMade.notify_one();
        }
    }
}

} // namespace NodeSetup
