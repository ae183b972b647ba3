// The download's hash on a thread of its own: the digest of exactly the bytes committed,
// in their order, whether the hash keeps up or the filler has to wait for it, through a
// ring that does not grow however long the stream.
#include "BackgroundSha256.h"
#include "TestFiles.h"
#include "TestMain.h"

#include <QCryptographicHash>
#include <QTest>

#include <algorithm>
#include <cstring>

using namespace NodeSetup;

namespace {

// What the filler was given.
struct Rooms
{
    const char* lowest = nullptr;
    const char* highestEnd = nullptr;
    bool anyEmpty = false;
};

// Feeds bytes in commits of at most step bytes, each into the room the hash gives.
Rooms feed(BackgroundSha256& hash, const QByteArray& bytes, qsizetype step)
{
    Rooms rooms;
    for (qsizetype at = 0; at < bytes.size();) {
        const BackgroundSha256::Room room = hash.room();
        rooms.anyEmpty = rooms.anyEmpty || room.size <= 0;
        if (room.size <= 0)
            break;
        rooms.lowest = rooms.lowest ? std::min<const char*>(rooms.lowest, room.data) : room.data;
        rooms.highestEnd = std::max<const char*>(rooms.highestEnd, room.data + room.size);
        const qsizetype size = std::min({step, room.size, bytes.size() - at});
        std::memcpy(room.data, bytes.constData() + at, size_t(size));
        hash.commit(size);
        at += size;
    }
    return rooms;
}

} // namespace

class SetupBackgroundHashTest : public QObject
{
    Q_OBJECT

private slots:
    void digestOfTheCommittedBytesInOrder_data()
    {
        QTest::addColumn<qsizetype>("capacity");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qsizetype>("step");
        constexpr qsizetype kMiB = 1024 * 1024;
        QTest::newRow("nothing") << BackgroundSha256::kDefaultCapacity << QByteArray() << kMiB;
        QTest::newRow("abc a byte at a time through a ring of 2") << qsizetype(2) << QByteArray("abc") << qsizetype(1);
        // Many times the ring, so that the filler waits for the hash and the ring wraps.
        QTest::newRow("whole rooms") << kMiB << TestFiles::pattern(9 * kMiB + 5) << kMiB;
        QTest::newRow("odd commits that wrap part-way") << kMiB + 3 << TestFiles::pattern(9 * kMiB + 5) << qsizetype(65537);
        QTest::newRow("default ring, commits smaller than a stretch") << BackgroundSha256::kDefaultCapacity
                                                                    << TestFiles::pattern(20 * kMiB + 1) << qsizetype(4096 + 1);
    }

    void digestOfTheCommittedBytesInOrder()
    {
        QFETCH(qsizetype, capacity);
        QFETCH(QByteArray, bytes);
        QFETCH(qsizetype, step);
        BackgroundSha256 hash(capacity);
        const Rooms rooms = feed(hash, bytes, step);
        QCOMPARE(hash.hexResult(), QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
        QVERIFY(!rooms.anyEmpty);
        // Every room lies in the one ring: memory does not grow with the stream.
        QVERIFY(rooms.highestEnd - rooms.lowest <= capacity);
    }

    // A failed download drops its hash with bytes still waiting, and must not hang.
    void droppedWithBytesWaiting()
    {
        constexpr qsizetype kCapacity = 256 * 1024;
        const QByteArray bytes = TestFiles::pattern(3 * kCapacity);
        for (qsizetype size : {qsizetype(0), qsizetype(1), kCapacity, bytes.size()}) {
            BackgroundSha256 hash(kCapacity);
            feed(hash, bytes.first(size), kCapacity);
        }
    }
};

PLM_TEST_MAIN(SetupBackgroundHashTest)
#include "tst_setup_background_hash.moc"
