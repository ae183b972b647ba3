/*
 * Loads the About plugin for the tests and reads the windows it opens. The loader creates the
 * plugin object on first use and again after freshPlugin() has deleted it. The free functions go
 * by layout position, class name and "text" property, so they need none of the plugin's own widget
 * types.
 */
#include "AboutPluginFixture.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLayout>

AboutPluginFixture::AboutPluginFixture()
    : m_loader(QStringLiteral(INFOPANEL_PATH))
{
}

AboutInterface* AboutPluginFixture::about()
{
    return qobject_cast<AboutInterface*>(m_loader.instance());
}

void AboutPluginFixture::freshPlugin()
{
    delete m_loader.instance();
    const auto widgets = QApplication::topLevelWidgets();
    for (QWidget* w : widgets)
        delete w;
}

QList<QWidget*> aboutRows(QWidget* dialog)
{
    QList<QWidget*> rows;
    QLayout* layout = dialog->layout();
    for (int i = 0; layout && i < layout->count(); ++i) {
        // Null for spacers and nested layouts, which are skipped.
        QWidget* row = layout->itemAt(i)->widget();
        if (row && !qobject_cast<QDialogButtonBox*>(row))
            rows << row;
    }
    return rows;
}

QStringList dialogRowTexts(QWidget* dialog)
{
    // Labels and the selectable host-text rows alike keep their text in a "text" property.
    QStringList texts;
    for (QWidget* row : aboutRows(dialog))
        texts << row->property("text").toString();
    return texts;
}

QWidget* visibleTopLevel(const char* className)
{
    const auto widgets = QApplication::topLevelWidgets();
    // QByteArray compares the characters, where two plain pointers would compare addresses.
    // Derived classes don't match.
    for (QWidget* w : widgets)
        if (w->isVisible() && w->metaObject()->className() == QByteArray(className))
            return w;
    return nullptr;
}
