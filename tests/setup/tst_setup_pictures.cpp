// The picture tool renders the window at five moments of a run; each picture must show
// something: more than one colour, and dark text pixels.
#include "ProgramRun.h"
#include "TestMain.h"

#include <QImage>
#include <QProcess>
#include <QRgb>
#include <QSet>
#include <QSize>
#include <QTemporaryDir>
#include <QTest>

class SetupPicturesTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        // Its messages go straight to this test's output, where a failure is read.
        ProgramOptions options;
        options.channels = QProcess::ForwardedChannels;
        const ProgramRun tool = runProgram(QStringLiteral(SNAPSHOTS_EXE), {m_dir.path()}, options);
        QVERIFY(tool.finished);
        QCOMPARE(tool.code(), 0);
    }

    void picture_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QSize>("size");
        for (const char* name : {"1-preparing", "2-downloading", "3-verifying", "4-success", "5-failure"})
            QTest::newRow(name) << QString::fromLatin1(name) + QStringLiteral(".png") << QSize(520, 220);
        QTest::newRow("success alert") << "alert-success.png" << QSize();
        QTest::newRow("failure alert") << "alert-failure.png" << QSize();
    }

    void picture()
    {
        QFETCH(QString, file);
        QFETCH(QSize, size);
        const QImage image(m_dir.filePath(file));
        QVERIFY2(!image.isNull(), qPrintable(file));
        if (size.isValid())
            QCOMPARE(image.size(), size);
        QSet<QRgb> colours;
        int dark = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                colours.insert(pixel);
                if (qGray(pixel) < 90)
                    ++dark;
            }
        }
        QVERIFY2(colours.size() > 1, qPrintable(file));
        QVERIFY2(dark > 200, qPrintable(QStringLiteral("%1: %2 dark pixels").arg(file).arg(dark)));
    }
};

PLM_TEST_MAIN(SetupPicturesTest)
#include "tst_setup_pictures.moc"
