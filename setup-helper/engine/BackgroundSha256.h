#pragma once

#include "Sha256.h"

#include <QByteArray>
#include <QtGlobal>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace NodeSetup {

// An incremental SHA-256 computed on a thread of its own, so that the thread that receives
// and writes a download does not wait for the hash: on a fast link the hash costs about as
// much as the writing. The bytes travel through a ring of fixed size: the caller fills the
// room it is given, writes those bytes, then commits them; the hash takes committed bytes
// in order and frees their room. The ring is the slack between the two threads, and all
// the memory the hash needs however long the download. One thread fills and commits.
class BackgroundSha256
{
public:
    // Room for two of Qt's reads (kDownloadReadBufferBytes), so the filler can go on while
    // the hash takes the other. More slack measured no faster in a new process: every page
    // of the ring is a page fault the first time round, which cost more than the waits it
    // saved (a 12 MiB ring is 3,072 of them).
    static constexpr qsizetype kDefaultCapacity = qsizetype(2) * 1024 * 1024;

    explicit BackgroundSha256(qsizetype capacity = kDefaultCapacity);
    // Stops the thread; bytes not yet hashed are dropped.
    ~BackgroundSha256();
    BackgroundSha256(const BackgroundSha256&) = delete;
    BackgroundSha256& operator=(const BackgroundSha256&) = delete;

    // Free room at the ring's fill position, never empty. Waits while the ring is full,
    // until the hash has freed a quarter of it.
    struct Room
    {
        char* data = nullptr;
        qsizetype size = 0;
    };
    Room room();
    // Queues the first size bytes of the last room() for hashing, after those before.
    void commit(qsizetype size);
    // Waits until every committed byte is hashed; the digest as 64 lower-case hex digits.
    // Call once.
    QByteArray hexResult();

private:
    void hashCommitted();
    qsizetype freeBytes() const;

    const qsizetype m_capacity;
    const qsizetype m_resumeBytes;  // free room at which a waiting filler goes on
    std::unique_ptr<char[]> m_ring;
    Sha256 m_hash;  // only the thread touches it until it has ended

    std::mutex m_mutex;
    std::condition_variable m_committed;
    std::condition_variable m_roomMade;
    qint64 m_filled = 0;  // bytes committed since the start
    qint64 m_hashed = 0;
    bool m_hasherIdle = false;
    bool m_fillerWaiting = false;
    bool m_noMoreBytes = false;
    bool m_stop = false;
    std::thread m_thread;  // last, so that it starts after the members it uses
};

} // namespace NodeSetup
