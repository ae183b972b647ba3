#pragma once

#include "AboutInterface.h"

#include <QPluginLoader>
#include <QPointer>
#include <QStringList>

class QWidget;

// The built libinfopanel, loaded and cast the way a host does.
class AboutPluginFixture
{
public:
    AboutPluginFixture();

    QPluginLoader& loader() { return m_loader; }
    // The plugin object cast to the host's interface (nullptr if that fails).
    AboutInterface* about();
    // Deletes the current plugin object, so the next about() starts from a new one with empty
    // state, and deletes the windows the old one left behind.
    void freshPlugin();

private:
    QPluginLoader m_loader;
};

// The seven text rows of an About dialog, top to bottom (the button box left out), and their
// texts as given to them, markup included.
QList<QWidget*> aboutRows(QWidget* dialog);
QStringList dialogRowTexts(QWidget* dialog);

// The visible top-level widget of the given class, or nullptr.
QWidget* visibleTopLevel(const char* className);
