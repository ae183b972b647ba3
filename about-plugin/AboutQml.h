#pragma once

#include "AboutInterface.h"

#include <QString>
#include <QUrl>

class QQmlApplicationEngine;
class QWindow;

// The QML form of the About window: one document loaded once into an engine, shown again on
// later requests with the latest texts. The engine and the document are arguments, so the
// rules can be exercised with documents other than the shipped one.
namespace AboutQml {

// The document compiled into the plugin: qrc:/qml/About.qml.
QUrl documentUrl();

// The texts the document reads as context properties.
struct ContextTexts
{
    QString computerId;
    QString description;
    QString webSite;
    QString helpDesk;
};

// A new engine that deletes itself (and its window) when the application quits.
QQmlApplicationEngine* createEngine();

// Publishes the texts and the legal notice (the widget dialog's, from AboutTexts), loads
// `document` unless the engine already holds a root object, and shows the first root object
// when it is a window. Returns that window, or nullptr when nothing was shown (a load
// failure is reported as a warning; a root object that is not a window is ignored).
QWindow* present(QQmlApplicationEngine& engine, const QUrl& document, const ContextTexts& texts,
                 const AboutWindowQMLStyle& style, const QString& title);

} // namespace AboutQml
