#include "AboutQml.h"

#include "AboutTexts.h"

#include <QCoreApplication>
#include <QDebug>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QWindow>

namespace AboutQml {

QUrl documentUrl()
{
    // The folder part is empty in this build; the pattern keeps room for a variant folder.
    return QUrl(QStringLiteral("qrc:/qml%1/About.qml").arg(QString()));
}

QQmlApplicationEngine* createEngine()
{
    auto* engine = new QQmlApplicationEngine;
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, engine,
                     &QObject::deleteLater);
    return engine;
}

QWindow* present(QQmlApplicationEngine& engine, const QUrl& document, const ContextTexts& texts,
                 const AboutWindowQMLStyle& style, const QString& title)
{
    // Set on every call: bindings of an already loaded window follow the latest values.
    QQmlContext* context = engine.rootContext();
    context->setContextProperty(QStringLiteral("computerID"), texts.computerId);
    context->setContextProperty(QStringLiteral("appDescript"), texts.description);
    context->setContextProperty(QStringLiteral("webSite"), texts.webSite);
    context->setContextProperty(QStringLiteral("helpDesk"), texts.helpDesk);
    context->setContextProperty(QStringLiteral("legalNotice"), AboutTexts::legalNotice());

    if (engine.rootObjects().isEmpty()) {
        // The engine caches a document that failed; drop that so a retry really reads it again.
        engine.clearComponentCache();
        engine.load(document);
        if (engine.rootObjects().isEmpty()) {
            qWarning() << "WARNING:" << "cannot load QML:" << document;
            return nullptr;
        }
    }

    auto* window = qobject_cast<QWindow*>(engine.rootObjects().constFirst());
    if (!window)
        return nullptr;
    window->setTitle(title);
    // Dynamic properties unless the document declares them; the shipped one does not.
    window->setProperty("aboutBackgroundColor", style.backgroundColor);
    window->setProperty("aboutButtonColor", style.buttonColor);
    window->setProperty("aboutTextColor", style.textColor);
    window->setProperty("aboutLinkColor", style.linkColor);
    window->setProperty("aboutStandardFontPointSize", style.standardFontPointSize);
    window->show();
    window->raise();
    window->requestActivate();
    return window;
}

} // namespace AboutQml
