#pragma once

#include <QList>
#include <QStringList>

class QQuickItem;
class QQuickWindow;

// The visible QML window on screen, or nullptr; fails the test if there are several.
QQuickWindow* theQuickWindow();
// Every QML window, visible or not.
QList<QQuickWindow*> quickWindows();

// Items of the window's scene, depth first in declaration order, whose type is (or derives
// from) the given C++ class, e.g. "QQuickText" or "QQuickAbstractButton".
QList<QQuickItem*> itemsOfType(QQuickWindow* window, const char* className);
// The same, limited to items placed directly in a layout (the rows, not a button's label).
QList<QQuickItem*> layoutRows(QQuickWindow* window, const char* className);
// The "text" property of each of those items.
QStringList itemTexts(const QList<QQuickItem*>& items);
