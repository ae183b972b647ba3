import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts

// The About window. The plugin sets the title, the context properties computerID,
// appDescript, webSite, helpDesk and legalNotice (the widget dialog's own), and shows the
// window.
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

    // Escape closes the window, as it closes the widget dialog.
    Shortcut {
        sequence: "Esc"
        onActivated: root.close()
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 20
        spacing: 12

        // The texts scroll when they do not fit the fixed size (a long description, a large
        // font); the Close button below them always stays in view.
        ScrollView {
            id: scroller
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: availableWidth
            contentHeight: rows.implicitHeight
            ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

            ColumnLayout {
                id: rows
                // Room for the scroll bar, so it never covers the end of a line.
                width: scroller.availableWidth - scroller.ScrollBar.vertical.width
                spacing: 12

                // Text.Wrap breaks at word boundaries and, inside a word too long for a
                // line (an identifier, an address), anywhere.
                Text {
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                    font.bold: true
                    font.pointSize: 18
                    text: Qt.application.name + " (version: " + Qt.application.version + ")"
                }

                Text {
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    text: "<b>ComputerID:</b> " + computerID
                }

                Text {
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    text: "<b>Description:</b> " + appDescript
                }

                Text {
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    text: "<b>Website:</b> <a href=\"" + webSite + "\">" + webSite + "</a>"
                    onLinkActivated: (link) => Qt.openUrlExternally(link)
                }

                Text {
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    text: "<b>Help Desk:</b> <a href=\"" + helpDesk + "\">" + helpDesk + "</a>"
                    onLinkActivated: (link) => Qt.openUrlExternally(link)
                }

                Text {
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    text: legalNotice
                }

                Text {
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                    font.bold: true
                    font.pointSize: 12
                    text: Qt.application.name + " is the property of Corvane Software. Copyright \u00a9 2023\u20132026. All rights reserved."
                }
            }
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
