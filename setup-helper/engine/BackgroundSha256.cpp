#include "BackgroundSha256.h"

#include <algorithm>

namespace NodeSetup {

namespace {

// An idle hash is woken once this much is committed, and takes at most this much at a
// time, so that the two threads wake each other once per stretch of some size rather
// than for every small read, and room comes back to the filler steadily.
constexpr qsizetype kStretchBytes = qsizetype(1) * 1024 * 1024;

} // namespace

BackgroundSha256::BackgroundSha256(qsizetype capacity)
    : m_capacity(qMax(capacity, qsizetype(1))),
      m_resumeBytes(qMax(m_capacity / 4, qsizetype(1))),
      m_ring(std::make_unique_for_overwrite<char[]>(size_t(m_capacity))),  // filled before it is read
      m_thread([this] { hashCommitted(); })
{
}

BackgroundSha256::~BackgroundSha256()
{
    if (!m_thread.joinable())
        return;
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_committed.notify_one();
    m_thread.join();
}

qsizetype BackgroundSha256::freeBytes() const
{
    return m_capacity - qsizetype(m_filled - m_hashed);
}

BackgroundSha256::Room BackgroundSha256::room()
{
    std::unique_lock lock(m_mutex);
    // A full ring is let drain by a quarter before the filler goes on, for the same reason
    // as kStretchBytes.
    if (freeBytes() == 0) {
        m_fillerWaiting = true;
        m_roomMade.wait(lock, [&] { return freeBytes() >= m_resumeBytes; });
        m_fillerWaiting = false;
    }
    const qsizetype at = qsizetype(m_filled % m_capacity);
    return {m_ring.get() + at, std::min(freeBytes(), m_capacity - at)};
}

void BackgroundSha256::commit(qsizetype size)
{
    if (size <= 0)
        return;
    std::unique_lock lock(m_mutex);
    Q_ASSERT(size <= std::min(freeBytes(), m_capacity - qsizetype(m_filled % m_capacity)));
    m_filled += size;
    // Waking a thread costs a system call: only an idle hash, once it has enough.
    const bool wake = m_hasherIdle && m_filled - m_hashed >= std::min(kStretchBytes, m_capacity);
    lock.unlock();
    if (wake)
        m_committed.notify_one();
}

QByteArray BackgroundSha256::hexResult()
{
    {
        const std::lock_guard lock(m_mutex);
        m_noMoreBytes = true;
    }
    m_committed.notify_one();
    m_thread.join();
    return m_hash.hexResult();
}

void BackgroundSha256::hashCommitted()
{
    std::unique_lock lock(m_mutex);
    while (true) {
        if (m_filled == m_hashed) {
            m_hasherIdle = true;
            m_committed.wait(lock, [&] {
                return m_stop || m_noMoreBytes || m_filled - m_hashed >= std::min(kStretchBytes, m_capacity);
            });
            m_hasherIdle = false;
        }
        if (m_stop || m_filled == m_hashed)
            return;  // stopped, or every byte is hashed
        const qsizetype at = qsizetype(m_hashed % m_capacity);
        const qsizetype size = std::min({qsizetype(m_filled - m_hashed), m_capacity - at, kStretchBytes});
        lock.unlock();
        m_hash.addData(QByteArrayView(m_ring.get() + at, size));
        lock.lock();
        m_hashed += size;
        if (m_fillerWaiting && freeBytes() >= m_resumeBytes)
            m_roomMade.notify_one();
    }
}

} // namespace NodeSetup
