#pragma once

#include <QtPlugin>
#include <QString>

// Records handed to the QML About window; shared with the host.
struct AboutWindowQMLIdentity
{
    QString uid;
    QString desc;
};

struct AboutWindowQMLStyle
{
    QString backgroundColor;
    QString buttonColor;
    QString textColor;
    QString linkColor;
    double standardFontPointSize = 0.0;
};

// Shared with the host; the declaration order is the vtable slot order.
// Called on the GUI thread. uid and desc are shown as rich text in both forms (the QML window
// even loads an <img> from the network): escape text the host did not write
// (QString::toHtmlEscaped). An empty uid shows "..." in the dialogs and is no payload for
// the QML window; an empty desc keeps the last one.
// Trouble is reported as "WARNING:" messages.
class AboutInterface
{
public:
    // A modeless dialog, made on the first call and kept: later calls show it again with the
    // texts of the first. Returns at once.
    virtual void showWindow(const QString& uid, const QString& desc) = 0;
    // Kept for showWindowQML().
    virtual void setWindowQMLPayload(const AboutWindowQMLIdentity& identity,
                                     const AboutWindowQMLStyle& style) = 0;
    // The QML window with the payload; modeless, returns once shown. Without a payload, or
    // when the document does not load (a QML module it imports is missing), only warnings.
    virtual void showWindowQML() = 0;
    // The same with this payload and the default style.
    virtual void showWindowQML(const QString& uid, const QString& desc) = 0;
    // A modal dialog: returns when the user closes it (a nested event loop).
    virtual void showWindowOnce(const QString& uid, const QString& desc) = 0;
};

// The last component differs from the class name; the host and the plugin agree on this one.
#define AboutInterface_iid "com.corvane.pelmora.AboutAppInterface"
Q_DECLARE_INTERFACE(AboutInterface, AboutInterface_iid)
