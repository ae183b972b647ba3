#include "AboutPluginFixture.h"

#include <QApplication>
#include <QLabel>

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

QList<QLabel*> aboutLabels(QWidget* dialog)
{
    // Direct children in creation order, which is the order of the rows.
    return dialog->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
}

QStringList labelTexts(QWidget* dialog)
{
    QStringList texts;
    for (QLabel* label : aboutLabels(dialog))
        texts << label->text();
    return texts;
}

QWidget* visibleTopLevel(const char* className)
{
    const auto widgets = QApplication::topLevelWidgets();
    for (QWidget* w : widgets)
        if (w->isVisible() && w->metaObject()->className() == QByteArray(className))
            return w;
    return nullptr;
}
