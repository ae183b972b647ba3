/*
 * Finds QML windows and the items in them by C++ class name, which avoids Qt's private headers.
 * Windows come from the application's top-level list; items come from a walk down from the
 * window's content item, which layoutRows() then filters.
 */
#include "QuickItems.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

QList<QQuickWindow*> quickWindows()
{
    QList<QQuickWindow*> found;
    const auto windows = QGuiApplication::topLevelWindows();
    for (QWindow* w : windows)
        if (auto* quick = qobject_cast<QQuickWindow*>(w))
            found << quick;
    return found;
}

QQuickWindow* theQuickWindow()
{
    QList<QQuickWindow*> visible;
    for (QQuickWindow* w : quickWindows())
        if (w->isVisible())
            visible << w;
    if (visible.size() > 1)
        qWarning("%d QML windows are visible", int(visible.size()));
    // With several visible windows the answer is nullptr too, not an arbitrary one of them.
    return visible.size() == 1 ? visible.first() : nullptr;
}

namespace {
void collect(QQuickItem* item, const char* className, QList<QQuickItem*>& out)
{
    if (item->inherits(className))
        out << item;
    // These are the visual children, which can differ from the QObject children.
    const auto children = item->childItems();
    for (QQuickItem* child : children)
        collect(child, className, out);
}
} // namespace

QList<QQuickItem*> itemsOfType(QQuickWindow* window, const char* className)
{
    QList<QQuickItem*> found;
    if (window)
        collect(window->contentItem(), className, found);
    return found;
}

QList<QQuickItem*> layoutRows(QQuickWindow* window, const char* className)
{
    QList<QQuickItem*> rows;
    // Only the direct visual parent is tested: a button in a layout counts, its label doesn't.
    for (QQuickItem* item : itemsOfType(window, className))
        if (item->parentItem() && item->parentItem()->inherits("QQuickLayout"))
            rows << item;
    return rows;
}

QStringList itemTexts(const QList<QQuickItem*>& items)
{
    QStringList texts;
    // An item without that property gives an empty string, so positions still match.
    for (QQuickItem* item : items)
        texts << item->property("text").toString();
    return texts;
}
