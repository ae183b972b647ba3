// The QML About window through the host's interface. The engine is process-wide, so the
// functions run in order: first the calls that must not create it, then the first window,
// then later calls on the loaded window.
#include "AboutPluginFixture.h"
#include "MessageCapture.h"
#include "QuickItems.h"
#include "TestMain.h"

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace {

const QString kWebsite = QStringLiteral(ABOUT_WEBSITE_URL);
const QString kHelpDesk = QStringLiteral(ABOUT_HELPDESK_URL);
const QString kNoPayload = QStringLiteral("WARNING: showWindowQML called without pending uid/desc payload");

// QQmlApplicationEngine marks the application when one is created; nothing else we can see
// from outside the plugin tells whether it made its engine.
bool applicationEngineCreated()
{
    return qApp->property("__qml_using_qqmlapplicationengine").toBool();
}

const AboutWindowQMLStyle kStyle{QStringLiteral("#202124"), QStringLiteral("#ff6d00"),
                                 QStringLiteral("white"), QStringLiteral("#8ab4f8"), 13.5};

QStringList rowTexts(QQuickWindow* window)
{
    return itemTexts(layoutRows(window, "QQuickText"));
}

} // namespace

class AboutQmlWindowTest : public QObject
{
    Q_OBJECT

    AboutPluginFixture m_plugin;
    AboutInterface* m_about = nullptr;
    QPointer<QQuickWindow> m_window;

private slots:
    void initTestCase()
    {
        QCoreApplication::setApplicationVersion(QStringLiteral("4.7.1"));
        m_about = m_plugin.about();
        QVERIFY2(m_about, qPrintable(m_plugin.loader().errorString()));
    }

    void noIdentifierOnlyWarns_data()
    {
        QTest::addColumn<bool>("givePayload");
        QTest::newRow("no payload yet") << false;
        QTest::newRow("payload without identifier") << true;
    }

    void noIdentifierOnlyWarns()
    {
        QFETCH(bool, givePayload);
        if (givePayload)
            m_about->setWindowQMLPayload({QString(), QStringLiteral("has a description")}, kStyle);
        MessageCapture capture;
        m_about->showWindowQML();
        QCOMPARE(capture.texts(QtWarningMsg), QStringList{kNoPayload});
        QVERIFY(quickWindows().isEmpty());
        QVERIFY(!applicationEngineCreated());
    }

    void firstCallShowsTheDocument()
    {
        m_about->setWindowQMLPayload({QStringLiteral("C02-XYZ-42"), QStringLiteral("Licensed to Ann")},
                                     kStyle);
        m_about->showWindowQML();
        QVERIFY(applicationEngineCreated());
        m_window = theQuickWindow();
        QVERIFY(m_window);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));

        QCOMPARE(m_window->title(), QStringLiteral("About Pelmora"));
        QCOMPARE(m_window->modality(), Qt::ApplicationModal);
        QVERIFY(m_window->flags().testFlag(Qt::Dialog));
        QCOMPARE(m_window->size(), QSize(500, 420));
        QCOMPARE(m_window->minimumSize(), QSize(500, 420));
        QCOMPARE(m_window->maximumSize(), QSize(500, 420));

        const QStringList texts = rowTexts(m_window);
        QCOMPARE(texts.size(), 7);
        QCOMPARE(texts[0], QStringLiteral("Pelmora (version: 4.7.1)"));
        QCOMPARE(texts[1], QStringLiteral("<b>ComputerID:</b> C02-XYZ-42"));
        QCOMPARE(texts[2], QStringLiteral("<b>Description:</b> Licensed to Ann"));
        QCOMPARE(texts[3], QStringLiteral("<b>Website:</b> <a href=\"%1\">%1</a>").arg(kWebsite));
        QCOMPARE(texts[4], QStringLiteral("<b>Help Desk:</b> <a href=\"%1\">%1</a>").arg(kHelpDesk));
        QVERIFY(!texts[5].isEmpty());
        QVERIFY(texts[6].startsWith(QLatin1String("Pelmora ")));
        QCOMPARE(itemTexts(itemsOfType(m_window, "QQuickAbstractButton")), QStringList{"Close"});

        QCOMPARE(m_window->property("aboutBackgroundColor"), QVariant(kStyle.backgroundColor));
        QCOMPARE(m_window->property("aboutButtonColor"), QVariant(kStyle.buttonColor));
        QCOMPARE(m_window->property("aboutTextColor"), QVariant(kStyle.textColor));
        QCOMPARE(m_window->property("aboutLinkColor"), QVariant(kStyle.linkColor));
        QCOMPARE(m_window->property("aboutStandardFontPointSize"), QVariant(kStyle.standardFontPointSize));
    }

    void closeButtonClosesTheWindow()
    {
        QVERIFY(m_window);
        const QList<QQuickItem*> buttons = itemsOfType(m_window, "QQuickAbstractButton");
        QCOMPARE(buttons.size(), 1);
        QQuickItem* close = buttons.first();
        const QPointF centre = close->mapToScene(QPointF(close->width() / 2, close->height() / 2));
        QTest::mouseClick(m_window, Qt::LeftButton, {}, centre.toPoint());
        QTRY_VERIFY(!m_window->isVisible());
        QVERIFY(m_window);  // closed, not destroyed
    }

    void laterCallsRefreshTheSameWindow()
    {
        QVERIFY(m_window);
        // A mark on the loaded window object: a reloaded document would not carry it.
        m_window->setProperty("loadedOnce", true);

        m_about->setWindowQMLPayload({QStringLiteral("SECOND-ID"), QStringLiteral("second text")}, kStyle);
        m_about->showWindowQML();
        QCOMPARE(theQuickWindow(), m_window.data());
        QCOMPARE(quickWindows().size(), 1);
        QVERIFY(m_window->property("loadedOnce").toBool());
        QStringList texts = rowTexts(m_window);
        QCOMPARE(texts[1], QStringLiteral("<b>ComputerID:</b> SECOND-ID"));
        QCOMPARE(texts[2], QStringLiteral("<b>Description:</b> second text"));

        // An empty description keeps the earlier one; the payload itself stays pending.
        m_about->setWindowQMLPayload({QStringLiteral("THIRD-ID"), QString()}, kStyle);
        m_about->showWindowQML();
        m_about->showWindowQML();
        texts = rowTexts(m_window);
        QCOMPARE(texts[1], QStringLiteral("<b>ComputerID:</b> THIRD-ID"));
        QCOMPARE(texts[2], QStringLiteral("<b>Description:</b> second text"));
        QCOMPARE(quickWindows().size(), 1);
    }

    void identityCallReplacesTheStyle()
    {
        QVERIFY(m_window);
        m_about->setWindowQMLPayload({QStringLiteral("X"), QStringLiteral("Y")}, kStyle);
        m_about->showWindowQML(QStringLiteral("FOURTH-ID"), QStringLiteral("fourth text"));
        QCOMPARE(theQuickWindow(), m_window.data());
        for (const char* name : {"aboutBackgroundColor", "aboutButtonColor", "aboutTextColor", "aboutLinkColor"})
            QCOMPARE(m_window->property(name), QVariant(QString()));
        QCOMPARE(m_window->property("aboutStandardFontPointSize"), QVariant(0.0));
        QCOMPARE(rowTexts(m_window)[1], QStringLiteral("<b>ComputerID:</b> FOURTH-ID"));

        // The pending payload is now that identity with the empty style.
        m_window->close();
        m_about->showWindowQML();
        QVERIFY(m_window->isVisible());
        QCOMPARE(rowTexts(m_window)[2], QStringLiteral("<b>Description:</b> fourth text"));
    }

    void widgetDialogSharesTheTexts()
    {
        // The QML window's last description is what the next widget dialog is built with.
        m_about->showWindowQML(QStringLiteral("SHARED-ID"), QString());
        const QString qmlNotice = rowTexts(m_window)[5];
        m_window->close();
        m_about->showWindow(QString(), QString());
        QWidget* dialog = visibleTopLevel("AboutDialog");
        QVERIFY(dialog);
        const QStringList texts = dialogRowTexts(dialog);
        QCOMPARE(texts[1], QStringLiteral("<b>Computer ID:</b> ..."));
        QCOMPARE(texts[2], QStringLiteral("<b>Description:</b> fourth text"));
        // Both forms carry the same legal notice.
        QCOMPARE(texts[5], qmlNotice);
    }

    void longTextsStayInsideTheWindow()
    {
        // A description far longer than the window holds, and an identifier with no place
        // where a line could break.
        QString description;
        for (int i = 1; i <= 120; ++i)
            description += QStringLiteral("seat %1 of the site licence, ").arg(i);
        const QString identifier = QStringLiteral("C02") + QString(160, QLatin1Char('X'));
        m_about->showWindowQML(identifier, description);
        m_window = theQuickWindow();
        QVERIFY(m_window);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        QCOMPARE(m_window->size(), QSize(500, 420));
        const QRectF window(QPointF(0, 0), QSizeF(m_window->size()));
        const auto sceneRect = [](QQuickItem* item) {
            return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        };

        // Each row keeps to the window's width and breaks its text, the identifier included.
        const QList<QQuickItem*> rows = layoutRows(m_window, "QQuickText");
        QCOMPARE(rows.size(), 7);
        for (QQuickItem* row : rows) {
            const QString what = row->property("text").toString().left(40);
            QVERIFY2(row->property("contentWidth").toReal() <= row->width() + 0.5, qPrintable(what));
            QVERIFY2(sceneRect(row).left() >= 0 && sceneRect(row).right() <= window.right(), qPrintable(what));
        }

        // The rows scroll: at the end of the scrolling the last one is in view.
        const QList<QQuickItem*> flickables = itemsOfType(m_window, "QQuickFlickable");
        QCOMPARE(flickables.size(), 1);
        QQuickItem* view = flickables.first();
        const qreal contentHeight = view->property("contentHeight").toReal();
        QVERIFY2(contentHeight > view->height(), "the long texts fit without scrolling; the test proves nothing");
        view->setProperty("contentY", contentHeight - view->height());
        const QRectF viewport = sceneRect(view);
        const QRectF last = sceneRect(rows.last());
        QVERIFY(last.height() > 0);
        QVERIFY2(viewport.contains(last), qPrintable(QStringLiteral("last row %1..%2 outside %3..%4")
                                                         .arg(last.top()).arg(last.bottom())
                                                         .arg(viewport.top()).arg(viewport.bottom())));

        // The Close button stays in view, and it works.
        const QList<QQuickItem*> buttons = itemsOfType(m_window, "QQuickAbstractButton");
        QCOMPARE(buttons.size(), 1);
        QVERIFY(window.contains(sceneRect(buttons.first())));
        QTest::mouseClick(m_window, Qt::LeftButton, {}, sceneRect(buttons.first()).center().toPoint());
        QTRY_VERIFY(!m_window->isVisible());
    }

    void escapeClosesTheWindow()
    {
        m_about->showWindowQML(QStringLiteral("ESC-ID"), QStringLiteral("short"));
        QVERIFY(m_window);
        QCOMPARE(theQuickWindow(), m_window.data());
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(!m_window->isVisible());
        QVERIFY(m_window);  // closed, not destroyed
    }

    // Last: the application quits.
    void quittingDisposesOfTheWindow()
    {
        QVERIFY(m_window);
        // What QCoreApplication::exec() does on its way out.
        QVERIFY(QMetaObject::invokeMethod(qApp, "aboutToQuit"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!m_window);

        // A late request must not touch the deleted engine.
        MessageCapture capture;
        m_about->showWindowQML(QStringLiteral("LATE-ID"), QStringLiteral("late"));
        QVERIFY(quickWindows().isEmpty());
        QCOMPARE(capture.textsStartingWith(QStringLiteral("WARNING:")).size(), 1);
    }
};

PLM_TEST_MAIN(AboutQmlWindowTest)
#include "tst_about_qml_window.moc"
