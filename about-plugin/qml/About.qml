import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts

// The About window. The plugin sets the title, the context properties computerID,
// appDescript, webSite and helpDesk, and shows the window.
ApplicationWindow {
    id: root

    Material.theme: Material.Light
    Material.accent: Material.Red
    Material.primary: Material.Orange

    modality: Qt.ApplicationModal
    flags: Qt.Dialog | Qt.WindowTitleHint | Qt.WindowCloseButtonHint

    // A fixed size. The width and height are given as well: a window that only has its
    // limits starts at 1 by 1 pixel on some platforms.
    width: 500
    height: 420
    minimumWidth: 500
    maximumWidth: 500
    minimumHeight: 420
    maximumHeight: 420

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 20
        spacing: 12

        Text {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
            font.bold: true
            font.pointSize: 18
            text: Qt.application.name + " (version: " + Qt.application.version + ")"
        }

        Text {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: "<b>ComputerID:</b> " + computerID
        }

        Text {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: "<b>Description:</b> " + appDescript
        }

        Text {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: "<b>Website:</b> <a href=\"" + webSite + "\">" + webSite + "</a>"
            onLinkActivated: (link) => Qt.openUrlExternally(link)
        }

        Text {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: "<b>Help Desk:</b> <a href=\"" + helpDesk + "\">" + helpDesk + "</a>"
            onLinkActivated: (link) => Qt.openUrlExternally(link)
        }

        Text {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            // The same wording as the widget dialog's notice.
            text: "This software is provided as is, without warranty of any kind. Downloading material "
                  + "may be restricted by the terms of the sites that publish it and by the law of your "
                  + "country; you alone are responsible for what you download and how you use it."
        }

        Text {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
            font.bold: true
            font.pointSize: 12
            text: Qt.application.name + " is the property of Corvane Software. Copyright \u00a9 2023\u20132026. All rights reserved."
        }

        Button {
            id: btnClose
            Layout.alignment: Qt.AlignRight
            Layout.preferredWidth: 140
            text: "Close"
            Material.background: Material.BlueGrey
            Material.foreground: "white"
            onClicked: root.close()
        }
    }
}
