// The download's hash on a thread of its own: the digest of exactly the pieces handed
// over, in their order, whether the hash keeps up or the filler has to wait for it, with
// a bounded number of pieces however long the stream.
#include "BackgroundSha256.h"
#include "TestMain.h"

#include <QCryptographicHash>
#include <QtTest>

#include <cstring>
#include <set>

using namespace NodeSetup;

namespace {

constexpr qsizetype kPiece = BackgroundSha256::kPieceBytes;
// More than may wait at once, so that the filler waits for the hash to make room.
constexpr qsizetype kLongStream = 3 * BackgroundSha256::kQueuedPieces * kPiece + 5;

QByteArray patternBody(qsizetype size)
{
    QByteArray body(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        body[i] = char((i * 7 + i / 251) & 0xff);
    return body;
}

// Feeds bytes in pieces of at most step bytes; returns the buffers that were handed out.
std::set<const char*> feed(BackgroundSha256& hash, const QByteArray& bytes, qsizetype step)
{
    std::set<const char*> buffers;
    for (qsizetype at = 0; at < bytes.size(); at += step) {
        BackgroundSha256::Piece piece = hash.emptyPiece();
        buffers.insert(piece.bytes.get());
        piece.size = qMin(step, bytes.size() - at);
        std::memcpy(piece.bytes.get(), bytes.constData() + at, size_t(piece.size));
        hash.addPiece(std::move(piece));
    }
    return buffers;
}

} // namespace

class SetupBackgroundHashTest : public QObject
{
    Q_OBJECT

private slots:
    void digestOfThePiecesInOrder_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qsizetype>("step");
        QTest::newRow("nothing") << QByteArray() << kPiece;
        QTest::newRow("abc a byte at a time") << QByteArray("abc") << qsizetype(1);
        QTest::newRow("full pieces") << patternBody(kLongStream) << kPiece;
        QTest::newRow("odd part-filled pieces") << patternBody(kLongStream) << qsizetype(65537);
    }

    void digestOfThePiecesInOrder()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(qsizetype, step);
        BackgroundSha256 hash;
        const std::set<const char*> buffers = feed(hash, bytes, step);
        QCOMPARE(hash.hexResult(), QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
        // Hashed pieces are filled again: memory does not grow with the stream.
        QVERIFY(buffers.size() <= size_t(BackgroundSha256::kQueuedPieces + 1));
    }

    // A failed download drops its hash with pieces still waiting, and must not hang.
    void droppedWithPiecesWaiting()
    {
        const QByteArray bytes = patternBody(BackgroundSha256::kQueuedPieces * kPiece);
        for (qsizetype size : {qsizetype(0), kPiece, bytes.size()}) {
            BackgroundSha256 hash;
            feed(hash, bytes.first(size), kPiece);
        }
    }
};

PLM_TEST_MAIN(SetupBackgroundHashTest)
#include "tst_setup_background_hash.moc"
