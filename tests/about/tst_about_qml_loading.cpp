// How the QML About window is loaded and shown, with documents of our own: a failed load is
// reported and tried again later, a root object that is not a window is left alone, and a
// document that declares the style properties receives the style.
#include "AboutQml.h"
#include "MessageCapture.h"
#include "TestMain.h"

#include <QFile>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

namespace {

QUrl fixture(const QString& name)
{
    return QUrl::fromLocalFile(QStringLiteral(PLM_TEST_FIXTURES "/about/") + name);
}

const AboutQml::ContextTexts kTexts{QStringLiteral("ID-1"), QStringLiteral("desc"),
                                    QStringLiteral("https://example.test/"),
                                    QStringLiteral("https://example.test/helpdesk.html/")};
const AboutWindowQMLStyle kStyle{QStringLiteral("#123456"), QStringLiteral("red"),
                                 QStringLiteral("blue"), QStringLiteral("green"), 11.0};
const QString kTitle = QStringLiteral("About Test");

QString loadWarning(const QUrl& url)
{
    QString text;
    QDebug(&text).nospace() << "WARNING: cannot load QML: " << url;
    return text;
}

} // namespace

class AboutQmlLoadingTest : public QObject
{
    Q_OBJECT

private slots:
    void failedLoadIsReportedAndRetried_data()
    {
        QTest::addColumn<QString>("firstContent");  // empty: no file at all
        QTest::newRow("missing document") << QString();
        QTest::newRow("document with an error") << QStringLiteral("Broken.qml");
    }

    void failedLoadIsReportedAndRetried()
    {
        QFETCH(QString, firstContent);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("About.qml"));
        if (!firstContent.isEmpty())
            QVERIFY(QFile::copy(fixture(firstContent).toLocalFile(), path));
        const QUrl url = QUrl::fromLocalFile(path);

        QQmlApplicationEngine engine;
        {
            MessageCapture capture;
            QCOMPARE(AboutQml::present(engine, url, kTexts, kStyle, kTitle), nullptr);
            const QStringList warnings = capture.texts(QtWarningMsg);
            QVERIFY(!warnings.isEmpty());
            // After the engine's own explanation.
            QCOMPARE(warnings.last(), loadWarning(url));
            QVERIFY(engine.rootObjects().isEmpty());
        }

        // The document is fixed; the next request loads it.
        QFile::remove(path);
        QVERIFY(QFile::copy(fixture(QStringLiteral("DeclaresStyle.qml")).toLocalFile(), path));
        MessageCapture capture;
        QWindow* window = AboutQml::present(engine, url, kTexts, kStyle, kTitle);
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QCOMPARE(window->title(), kTitle);
        QVERIFY(capture.textsStartingWith(QStringLiteral("WARNING:")).isEmpty());
    }

    void rootThatIsNotAWindowIsLeftAlone()
    {
        QQmlApplicationEngine engine;
        MessageCapture capture;
        QCOMPARE(AboutQml::present(engine, fixture(QStringLiteral("NotAWindow.qml")), kTexts, kStyle, kTitle),
                 nullptr);
        QCOMPARE(engine.rootObjects().size(), 1);
        QVERIFY(capture.texts(QtWarningMsg).isEmpty());
        // Still loaded once: a second request does not load it again.
        QCOMPARE(AboutQml::present(engine, fixture(QStringLiteral("NotAWindow.qml")), kTexts, kStyle, kTitle),
                 nullptr);
        QCOMPARE(engine.rootObjects().size(), 1);
    }

    void declaredStylePropertiesReceiveTheStyle()
    {
        QQmlApplicationEngine engine;
        QWindow* window = AboutQml::present(engine, fixture(QStringLiteral("DeclaresStyle.qml")), kTexts,
                                            kStyle, kTitle);
        QVERIFY(window);
        auto* summary = window->findChild<QQuickItem*>(QStringLiteral("summary"));
        QVERIFY(summary);
        QCOMPARE(summary->property("text").toString(), QStringLiteral("ID-1|desc|blue|11"));
        QCOMPARE(qobject_cast<QQuickWindow*>(window)->color(), QColor(QStringLiteral("#123456")));

        // The texts follow every request; the window is the same.
        const AboutQml::ContextTexts later{QStringLiteral("ID-2"), QStringLiteral("other"), kTexts.webSite,
                                           kTexts.helpDesk};
        QCOMPARE(AboutQml::present(engine, fixture(QStringLiteral("DeclaresStyle.qml")), later, {}, kTitle),
                 window);
        QCOMPARE(summary->property("text").toString(), QStringLiteral("ID-2|other||0"));
        QCOMPARE(qobject_cast<QQuickWindow*>(window)->color(), QColor(Qt::white));
    }
};

PLM_TEST_MAIN(AboutQmlLoadingTest)
#include "tst_about_qml_loading.moc"
