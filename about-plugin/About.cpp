#include "About.h"

#include "AboutDialogContent.h"
#include "AboutQml.h"
#include "AboutTexts.h"

#include <QCoreApplication>
#include <QDate>
#include <QDebug>
#include <QQmlApplicationEngine>

void About::setupExternalVals(const QString& uid, const QString& desc)
{
    m_computerId = uid.isEmpty() ? QStringLiteral("...") : uid;
    // A host that has no description at hand keeps showing the one it gave before.
    if (!desc.isEmpty())
        m_description = desc;
}

void About::setupDialog(QDialog* dialog)
{
    fillAboutDialog(dialog, {m_computerId, m_description, QDate::currentDate().year()});
}

void About::showWindow(const QString& uid, const QString& desc)
{
    if (!m_dialog) {
        setupExternalVals(uid, desc);
        // No parent: the dialog outlives any window of the host and is never deleted here.
        m_dialog = new AboutDialog;
        setupDialog(m_dialog);
        m_dialog->setAttribute(Qt::WA_DeleteOnClose, false);
        m_dialog->setModal(false);
    }
    // A dialog that exists keeps the content it was built with.
    m_dialog->show();
    m_dialog->raise();
    m_dialog->activateWindow();
}

void About::showWindowOnce(const QString& uid, const QString& desc)
{
    setupExternalVals(uid, desc);
    QDialog dialog;
    setupDialog(&dialog);
    dialog.exec();
}

void About::setWindowQMLPayload(const AboutWindowQMLIdentity& identity,
                                const AboutWindowQMLStyle& style)
{
    m_qmlIdentity = identity;
    m_qmlStyle = style;
}

void About::showWindowQML(const QString& uid, const QString& desc)
{
    // Through the virtual functions, as a host-side override would expect.
    setWindowQMLPayload(AboutWindowQMLIdentity{uid, desc}, AboutWindowQMLStyle{});
    showWindowQML();
}

void About::showWindowQML()
{
    if (m_qmlIdentity.uid.isEmpty()) {
        qWarning() << "WARNING:" << "showWindowQML called without pending uid/desc payload";
        return;
    }
    setupExternalVals(m_qmlIdentity.uid, m_qmlIdentity.desc);

    // One engine per process, made on the first request that has something to show. It deletes
    // itself when the application quits; the guarded pointer then reads null.
    static const QPointer<QQmlApplicationEngine> engine = AboutQml::createEngine();
    if (!engine) {
        qWarning() << "WARNING:" << "showWindowQML called after the application began to quit";
        return;
    }

    const AboutQml::ContextTexts texts{m_computerId, m_description, AboutTexts::websiteUrl(),
                                       AboutTexts::helpDeskUrl()};
    AboutQml::present(*engine, AboutQml::documentUrl(), texts, m_qmlStyle,
                      AboutTexts::windowTitle(QCoreApplication::applicationName()));
}
