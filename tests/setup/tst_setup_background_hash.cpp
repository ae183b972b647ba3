// The download's hash on a thread of its own: the digest of exactly the pieces handed
// over, in their order, whether the hash keeps up or the adder has to wait for it.
#include "BackgroundSha256.h"
#include "TestMain.h"

#include <QCryptographicHash>
#include <QtTest>

using namespace NodeSetup;

namespace {

QByteArray patternBody(qsizetype size)
{
    QByteArray body(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        body[i] = char((i * 7 + i / 251) & 0xff);
    return body;
}

} // namespace

class SetupBackgroundHashTest : public QObject
{
    Q_OBJECT

private slots:
    void digestOfThePiecesInOrder_data()
    {
        constexpr qsizetype limit = BackgroundSha256::kPendingLimit;
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qsizetype>("piece");
        QTest::newRow("nothing") << QByteArray() << qsizetype(1);
        QTest::newRow("abc a byte at a time") << QByteArray("abc") << qsizetype(1);
        // More than may wait at once: the adder waits for the hash to make room.
        QTest::newRow("three limits in odd pieces") << patternBody(3 * limit + 5) << qsizetype(65537);
        QTest::newRow("pieces of the whole limit") << patternBody(3 * limit) << limit;
        QTest::newRow("pieces larger than the limit") << patternBody(2 * limit + 3) << limit + 1;
    }

    void digestOfThePiecesInOrder()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(qsizetype, piece);
        BackgroundSha256 hash;
        for (qsizetype at = 0; at < bytes.size(); at += piece)
            hash.addData(bytes.mid(at, piece));
        QCOMPARE(hash.hexResult(), QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    }

    // The writer refills one buffer for every piece: what was handed over is what counts.
    void aRefilledBufferDoesNotChangeWhatWasAdded()
    {
        BackgroundSha256 hash;
        QByteArray buffer(256 * 1024, 'a');
        QByteArray expected;
        for (char fill : {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l'}) {
            buffer.fill(fill);
            hash.addData(buffer);
            expected += buffer;
        }
        QCOMPARE(hash.hexResult(), QCryptographicHash::hash(expected, QCryptographicHash::Sha256).toHex());
    }

    // A failed download drops its hash with pieces still waiting, and must not hang.
    void droppedWithPiecesWaiting()
    {
        const QByteArray piece = patternBody(BackgroundSha256::kPendingLimit / 2);
        for (int pieces : {0, 1, 2, 7}) {
            BackgroundSha256 hash;
            for (int i = 0; i < pieces; ++i)
                hash.addData(piece);
        }
    }
};

PLM_TEST_MAIN(SetupBackgroundHashTest)
#include "tst_setup_background_hash.moc"
