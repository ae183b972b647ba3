// The widget About dialog through the host's interface: what each row says, the reusable
// modeless dialog, and the modal dialog built for one call.
#include "AboutPluginFixture.h"
#include "ModalAnswerer.h"
#include "TestMain.h"

#include <QClipboard>
#include <QDate>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>

namespace {

const QString kVersion = QStringLiteral("4.7.1");
const QString kWebsite = QStringLiteral(ABOUT_WEBSITE_URL);
const QString kHelpDesk = QStringLiteral(ABOUT_HELPDESK_URL);

// Worked out at run time, so the expected last row doesn't go stale with a new year.
QString currentYear()
{
    return QString::number(QDate::currentDate().year());
}

} // namespace

class AboutDialogTest : public QObject
{
    Q_OBJECT

    AboutPluginFixture m_plugin;

private slots:
    // A failure here makes QtTest skip the test functions, so a plugin that can't be loaded is
    // reported once, with the loader's reason.
    void initTestCase()
    {
        // The title row is expected to show this version, so it is set before any window is built.
        QCoreApplication::setApplicationVersion(kVersion);
        QVERIFY2(m_plugin.about(), qPrintable(m_plugin.loader().errorString()));
    }

    // Runs before every test function and every data row. The plugin keeps its modeless dialog and
    // the last description between calls, so without a new object one test's values would show up
    // in the next.
    void init() { m_plugin.freshPlugin(); }

    void rowsShowWhatTheHostGave()
    {
        m_plugin.about()->showWindow(QStringLiteral("C02-XYZ-42"), QStringLiteral("Licensed to Ann"));
        QWidget* dialog = visibleTopLevel("AboutDialog");
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("About Pelmora"));
        QVERIFY(dialog->minimumWidth() >= 300);
        QVERIFY(!dialog->isModal());

        const QList<QWidget*> rows = aboutRows(dialog);
        QCOMPARE(rows.size(), 7);
        const QStringList texts = dialogRowTexts(dialog);
        // Rows are compared with their markup, character for character; a change to the plugin's
        // markup has to be repeated here.
        QCOMPARE(texts[0], QStringLiteral("<center><h2>Pelmora (version: 4.7.1)</h2></<center>"));
        QCOMPARE(texts[1], QStringLiteral("<b>Computer ID:</b> C02-XYZ-42"));
        QCOMPARE(texts[2], QStringLiteral("<b>Description:</b> Licensed to Ann"));
        QCOMPARE(texts[3], QStringLiteral("Website: <a href=\"%1\">%1</a>").arg(kWebsite));
        QCOMPARE(texts[4], QStringLiteral("Help Desk: <a href=\"%1\">%1</a>").arg(kHelpDesk));
        QVERIFY(!texts[5].isEmpty());
        // A QLabel with automatic format uses this same check, so false means the text is shown as
        // plain text.
        QVERIFY(!Qt::mightBeRichText(texts[5]));
        QVERIFY(texts[6].startsWith(QLatin1String("<b><center>Pelmora ")));
        QVERIFY(texts[6].endsWith(QLatin1String("</b>")));
        QVERIFY2(texts[6].contains(currentYear()), qPrintable(texts[6]));

        // The addresses open in the browser; the other rows can only be selected, and wrap.
        for (int row : {3, 4}) {
            auto* label = qobject_cast<QLabel*>(rows[row]);
            QVERIFY(label);
            QVERIFY(label->openExternalLinks());
            QCOMPARE(label->textInteractionFlags(), Qt::TextBrowserInteraction);
        }
        for (int row : {0, 5, 6}) {
            auto* label = qobject_cast<QLabel*>(rows[row]);
            QVERIFY(label);
            QCOMPARE(label->textInteractionFlags(), Qt::TextSelectableByMouse);
            QVERIFY(label->wordWrap());
        }
        // The host's texts may hold words no line can take; those rows break them anywhere.
        for (int row : {1, 2}) {
            auto* text = qobject_cast<QTextEdit*>(rows[row]);
            QVERIFY(text);
            QVERIFY(text->isReadOnly());
            QCOMPARE(text->textInteractionFlags(), Qt::TextSelectableByMouse);
            QCOMPARE(text->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
        }
        // The plain text drops the bold tags, which shows that the view took the row as markup and
        // not literally.
        QCOMPARE(qobject_cast<QTextEdit*>(rows[1])->toPlainText(), QStringLiteral("Computer ID: C02-XYZ-42"));

        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        QVERIFY(buttons);
        QCOMPARE(buttons->standardButtons(), QDialogButtonBox::Close);
    }

    // An empty identifier appears as "...", while an empty description leaves just its caption
    // with the trailing space.
    void emptyValuesOnFirstShow()
    {
        m_plugin.about()->showWindow(QString(), QString());
        QWidget* dialog = visibleTopLevel("AboutDialog");
        QVERIFY(dialog);
        const QStringList texts = dialogRowTexts(dialog);
        QCOMPARE(texts[1], QStringLiteral("<b>Computer ID:</b> ..."));
        QCOMPARE(texts[2], QStringLiteral("<b>Description:</b> "));
    }

    // The modeless dialog is built once: a second showWindow() brings back the same object with
    // the values of the first call, and the new ones don't reach its rows.
    void reusedDialogKeepsItsFirstValues()
    {
        AboutInterface* about = m_plugin.about();
        about->showWindow(QStringLiteral("A"), QStringLiteral("first"));
        // A QPointer turns null if closing deletes the dialog, so the later comparison can't run
        // on a dangling pointer.
        QPointer<QWidget> dialog = visibleTopLevel("AboutDialog");
        QVERIFY(dialog);
        dialog->close();
        QVERIFY(!dialog->isVisible());

        about->showWindow(QStringLiteral("B"), QStringLiteral("second"));
        QCOMPARE(visibleTopLevel("AboutDialog"), dialog.data());
        const QStringList texts = dialogRowTexts(dialog);
        QCOMPARE(texts[1], QStringLiteral("<b>Computer ID:</b> A"));
        QCOMPARE(texts[2], QStringLiteral("<b>Description:</b> first"));
        // Still seven: showing the dialog again must not append a second set of rows.
        QCOMPARE(aboutRows(dialog).size(), 7);
    }

    void longHostTextsWrapInsideTheDialog()
    {
        // An identifier with no break point at all, and a description with a long run too.
        QString identifier;
        // The piece has 9 characters, so 34 rounds give 306, which is then cut to exactly 300.
        while (identifier.size() < 300)
            identifier += QStringLiteral("C02XYZ42Q");
        identifier.truncate(300);
        QString description;
        for (int i = 1; i <= 8; ++i)
            description += QStringLiteral("seat %1 of the site licence, ").arg(i);
        description += QStringLiteral("key ") + QString(250, QLatin1Char('K'));

        m_plugin.about()->showWindow(identifier, description);
        QWidget* dialog = visibleTopLevel("AboutDialog");
        QVERIFY(dialog);
        // The sizes below are meaningful only once the window has really been shown and laid out.
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        // Shown at its preferred width, as tall as its rows need at that width.
        QCOMPARE(dialog->width(), dialog->sizeHint().width());
        QVERIFY(dialog->height() >= dialog->layout()->totalHeightForWidth(dialog->width()));

        // No wider than a comfortable reading width, and well within the screen.
        const int limit = qMin(100 * dialog->fontMetrics().averageCharWidth(),
                               dialog->screen()->availableGeometry().width());
        // The limit is 100 average characters or the screen's available width, whichever is
        // smaller. Without wrapping, the 300-character identifier would push the dialog past it.
        QVERIFY2(dialog->width() <= limit, qPrintable(QStringLiteral("%1 > %2").arg(dialog->width()).arg(limit)));

        // Every row lies inside the dialog and shows all of its text.
        const QList<QWidget*> rows = aboutRows(dialog);
        QCOMPARE(rows.size(), 7);
        for (QWidget* row : rows) {
            // The first 40 characters name the failing row in the messages without printing the
            // whole text.
            const QString what = row->property("text").toString().left(40);
            QVERIFY2(dialog->rect().contains(row->geometry()), qPrintable(what));
            QVERIFY2(row->minimumSizeHint().width() <= row->width(), qPrintable(what));
            // For rows whose height depends on their width, the height needed at the actual width
            // must fit, or the last lines would be cut off.
            if (row->hasHeightForWidth())
                QVERIFY2(row->heightForWidth(row->width()) <= row->height(), qPrintable(what));
            if (auto* text = qobject_cast<QTextEdit*>(row)) {
                // The laid-out document must fit the viewport in both directions; otherwise part
                // of the text could be reached only by scrolling.
                const QSizeF shown = text->document()->size();
                QVERIFY2(shown.width() <= text->viewport()->width(), qPrintable(what));
                QVERIFY2(shown.height() <= text->viewport()->height(), qPrintable(what));
            }
        }

        // The identifier, broken over lines on screen, is copied exactly as given.
        auto* idRow = qobject_cast<QTextEdit*>(rows[1]);
        QVERIFY(idRow);
        // Makes sure the identifier really is wrapped, since the copy check below would prove
        // little on a single line.
        QVERIFY(idRow->document()->firstBlock().layout()->lineCount() > 1);
        // Wrapping adds no characters to the document, so the search finds the identifier across
        // its screen lines. Inserted breaks would give a null cursor.
        QTextCursor cursor = idRow->document()->find(identifier);
        QVERIFY(!cursor.isNull());
        idRow->setTextCursor(cursor);
        idRow->copy();
        QCOMPARE(QGuiApplication::clipboard()->text(), identifier);
    }

    void closingOnlyHides_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("title bar") << "title bar";
        QTest::newRow("Close button") << "Close button";
        QTest::newRow("Escape") << "Escape";
        // The identifier row is a text view; it must pass Escape on to the dialog.
        QTest::newRow("Escape in the identifier") << "Escape in the identifier";
    }

    // Each way of closing must hide the modeless dialog and keep it alive, so that the next
    // showWindow() can bring it back.
    void closingOnlyHides()
    {
        QFETCH(QString, how);
        AboutInterface* about = m_plugin.about();
        about->showWindow(QStringLiteral("A"), QStringLiteral("D"));
        QPointer<QWidget> dialog = visibleTopLevel("AboutDialog");
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));

        if (how == QLatin1String("title bar")) {
            dialog->close();
        } else if (how == QLatin1String("Close button")) {
            QPushButton* close = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Close);
            QVERIFY(close);
            QTest::mouseClick(close, Qt::LeftButton);
        } else if (how == QLatin1String("Escape")) {
            QTest::keyClick(dialog, Qt::Key_Escape);
        } else {
            // Row 1 is the identifier's text view, so the key goes to that child and not to the
            // dialog.
            QTest::keyClick(aboutRows(dialog)[1], Qt::Key_Escape);
        }
        // Carries out any pending deleteLater(). Without this, a dialog that deletes itself on
        // close would still look alive in the next check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(dialog);
        QVERIFY(!dialog->isVisible());

        about->showWindow(QString(), QString());
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
    }

    // showWindowOnce() blocks until its dialog is closed, so the checks are split: record() notes
    // what is on screen during the call, and the comparisons follow afterwards.
    void onceShowsANewModalDialogPerCall()
    {
        AboutInterface* about = m_plugin.about();
        about->showWindow(QStringLiteral("A"), QStringLiteral("D"));
        // The modeless dialog has done its part, which was to give the plugin the description "D".
        visibleTopLevel("AboutDialog")->hide();

        // Holds copies, because the dialog no longer exists when the values are compared; the
        // QPointer is there to prove just that.
        struct Seen
        {
            QPointer<QDialog> dialog;
            QByteArray className;
            Qt::WindowModality modality = Qt::NonModal;
            QStringList texts;
        };
        QList<Seen> seen;
        // The values must be read before Escape is sent, as that closes the dialog and lets the
        // blocked call return.
        const auto record = [&seen](QDialog* dialog) {
            seen.append({dialog, dialog->metaObject()->className(), dialog->windowModality(),
                         dialogRowTexts(dialog)});
            QTest::keyClick(dialog, Qt::Key_Escape);
        };

        // One handler for each of the two calls below.
        const ModalAnswerer answerer({record, record});
        // An empty description keeps the one given before.
        about->showWindowOnce(QStringLiteral("B"), QString());
        QCOMPARE(seen.size(), 1);
        QVERIFY2(!seen[0].dialog, "the dialog must be gone when the call returns");

        about->showWindowOnce(QString(), QStringLiteral("E"));
        QCOMPARE(seen.size(), 2);
        QVERIFY(!seen[1].dialog);
        QCOMPARE(answerer.shown().size(), 2);

        for (const Seen& s : seen) {
            // The one-call form is a plain QDialog, so visibleTopLevel("AboutDialog") would not
            // find it.
            QCOMPARE(s.className, QByteArray("QDialog"));
            QCOMPARE(s.modality, Qt::ApplicationModal);
            QCOMPARE(s.texts.size(), 7);
        }
        // The description is remembered between calls, the identifier isn't: ("B", "") shows B and
        // the earlier D, then ("", "E") shows "..." and E, not B.
        QCOMPARE(seen[0].texts[1], QStringLiteral("<b>Computer ID:</b> B"));
        QCOMPARE(seen[0].texts[2], QStringLiteral("<b>Description:</b> D"));
        QCOMPARE(seen[1].texts[1], QStringLiteral("<b>Computer ID:</b> ..."));
        QCOMPARE(seen[1].texts[2], QStringLiteral("<b>Description:</b> E"));
    }
};

PLM_TEST_MAIN(AboutDialogTest)
#include "tst_about_dialog.moc"
