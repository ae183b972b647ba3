#pragma once

#include "AboutDialog.h"
#include "AboutInterface.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QDialog;

// The plugin object of libinfopanel: the application's About window, as a widget dialog
// (reusable modeless, or modal for one call) or as a QML window.
class About : public QObject, public AboutInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID AboutInterface_iid)
    Q_INTERFACES(AboutInterface)

public:
    About() = default;

    void showWindow(const QString& uid, const QString& desc) override;
    void setWindowQMLPayload(const AboutWindowQMLIdentity& identity,
                             const AboutWindowQMLStyle& style) override;
    void showWindowQML() override;
    void showWindowQML(const QString& uid, const QString& desc) override;
    void showWindowOnce(const QString& uid, const QString& desc) override;

private:
    void setupExternalVals(const QString& uid, const QString& desc);
    void setupDialog(QDialog* dialog);

    // Created by the first showWindow and kept (hidden when closed) for the process.
    QPointer<AboutDialog> m_dialog;
    QString m_description;
    QString m_computerId;
    AboutWindowQMLIdentity m_qmlIdentity;
    AboutWindowQMLStyle m_qmlStyle;
};
