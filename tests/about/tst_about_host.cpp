// plm-host about, end to end: each form rendered into a picture that shows a real window
// (not blank, with text), and the command's answers to wrong arguments.
#include "ImageContent.h"
#include "ProgramRun.h"
#include "TestMain.h"

#include <QImage>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Runs the real program with "about" put before the given arguments. The offscreen platform lets
// it render without a display.
ProgramRun runAbout(const QStringList& args)
{
    return runHost(QStringList{QStringLiteral("about")} + args,
                   ProgramOptions::withEnvironment({{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen")}}));
}

} // namespace

class AboutHostTest : public QObject
{
    Q_OBJECT

private slots:
    void screenshotShowsTheWindow_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QSize>("exactSize");  // invalid: only a minimum width is known

        // The same identifier and description for all forms, so the rows differ only in how the
        // window is made.
        const QStringList who = {"--uid", "C02-XYZ-42", "--desc", "Licensed to Ann"};
        QTest::newRow("modeless") << (QStringList{"--form", "modeless"} + who) << QSize();
        QTest::newRow("once") << (QStringList{"--form", "once"} + who) << QSize();
        // The QML forms have a fixed size that can be checked exactly; the widget dialogs are held
        // to a minimum width only.
        QTest::newRow("qml") << (QStringList{"--form", "qml"} + who) << QSize(500, 420);
        QTest::newRow("qml-payload")
            << (QStringList{"--form", "qml-payload", "--style", "#202124,#ff6d00,white,#8ab4f8,13"} + who)
            << QSize(500, 420);
    }

    // The program has to exit with 0 and leave a readable picture; the picture is then judged by
    // size, colours and text.
    void screenshotShowsTheWindow()
    {
        QFETCH(QStringList, args);
        QFETCH(QSize, exactSize);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("about.png"));

        const ProgramRun run = runAbout(args + QStringList{"--screenshot", file});
        QVERIFY2(run.code() == 0, qPrintable(run.errText()));
        const QImage image(file);
        QVERIFY(!image.isNull());
        // The picture is in device pixels: 1000 x 840 at a ratio of 2 is 500 x 420. A default
        // QSize() is invalid and selects the minimum-width check.
        if (exactSize.isValid())
            QCOMPARE(image.size() / image.devicePixelRatio(), exactSize);
        else
            QVERIFY(image.width() >= 300);
        // A blank picture has a single colour and stops here, before the stricter text check.
        QVERIFY(ImageContent::distinctColours(image) > 1);
        // Seven rows of text, several lines each: far more than a stray border or button.
        QVERIFY2(ImageContent::textLikeRows(image) >= 40,
                 qPrintable(QString::number(ImageContent::textLikeRows(image))));
    }

    // Exit code 2 stands for a command line the program rejects, 1 for a request the plugin turns
    // down. The message column is a part of the error output, not the whole of it.
    void wrongRequests_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");

        // The other options are complete here, so only the missing form can be the cause; most
        // rows below are built the same way.
        QTest::newRow("no form") << QStringList{"--uid", "A", "--desc", "D"} << 2 << "about needs --form";
        QTest::newRow("unknown form") << QStringList{"--form", "sheet", "--uid", "A", "--desc", "D"} << 2
                                      << "unknown form: sheet";
        QTest::newRow("no uid") << QStringList{"--form", "qml", "--desc", "D"} << 2 << "--uid and --desc";
        QTest::newRow("option without value") << QStringList{"--form", "qml", "--uid"} << 2 << "--uid needs a value";
        QTest::newRow("style for a widget form")
            << QStringList{"--form", "modeless", "--uid", "A", "--desc", "D", "--style", "a,b,c,d,1"} << 2
            << "--style applies to --form qml-payload only";
        // A style has five comma-separated parts, the last a number. This row is one part short,
        // the next has a word in the number's place.
        QTest::newRow("style with four parts")
            << QStringList{"--form", "qml-payload", "--uid", "A", "--desc", "D", "--style", "a,b,c,d"} << 2
            << "--style needs";
        QTest::newRow("style with a word for size")
            << QStringList{"--form", "qml-payload", "--uid", "A", "--desc", "D", "--style", "a,b,c,d,big"} << 2
            << "--style needs";
        QTest::newRow("unknown option") << QStringList{"--form", "qml", "--colour", "red"} << 2
                                        << "unknown option: --colour";
        // The plugin refuses an empty identifier; nothing is shown, so there is nothing to grab.
        QTest::newRow("qml without identifier")
            << QStringList{"--form", "qml", "--uid", "", "--desc", "D", "--screenshot", "unused.png"} << 1
            << "WARNING: showWindowQML called without pending uid/desc payload";
    }

    void wrongRequests()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        QTemporaryDir dir;
        // The data rows are built before the temporary folder exists, so they carry a bare file
        // name that is replaced here by a path inside it. Otherwise the picture would land in the
        // working directory and the last check would miss it.
        for (QString& arg : args)
            if (arg == QLatin1String("unused.png"))
                arg = dir.filePath(arg);
        const ProgramRun run = runAbout(args);
        QCOMPARE(run.code(), exitCode);
        QVERIFY2(run.errText().contains(message), qPrintable(run.errText()));
        // A refused request must leave no picture behind; rows that ask for none pass this
        // trivially.
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("unused.png"))));
    }
};

PLM_TEST_MAIN(AboutHostTest)
#include "tst_about_host.moc"
