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
class AboutInterface
{
public:
    virtual void showWindow(const QString& uid, const QString& desc) = 0;
    virtual void setWindowQMLPayload(const AboutWindowQMLIdentity& identity,
                                     const AboutWindowQMLStyle& style) = 0;
    virtual void showWindowQML() = 0;
    virtual void showWindowQML(const QString& uid, const QString& desc) = 0;
    virtual void showWindowOnce(const QString& uid, const QString& desc) = 0;
};

// The last component differs from the class name; the host and the plugin agree on this one.
#define AboutInterface_iid "com.corvane.pelmora.AboutAppInterface"
Q_DECLARE_INTERFACE(AboutInterface, AboutInterface_iid)
