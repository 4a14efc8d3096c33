import QtQuick
import Varnok.Drawer

// The settings window's content: a sidebar with the logo and, beside it, the page of the chosen tab.
Rectangle {
    id: root

    signal closeRequested()

    // No desktop blur behind the window: the material is laid on an opaque base of the theme.
    color: DeckTheme.isLight ? "#ECECEE" : "#121214"

    VisualEffectView {
        anchors.fill: parent
        tint: DeckTheme.settingsBackground
    }

    Rectangle {
        id: sidebar
        objectName: "settingsSidebar"
        width: 200
        anchors { top: parent.top; bottom: parent.bottom; left: parent.left }
        color: DeckTheme.settingsSidebar

        Row {
            anchors { top: parent.top; left: parent.left; topMargin: 20; leftMargin: 16 }
            spacing: 10

            AppLogoView {
                size: 24
                cornerRadius: 6
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                text: "varnok"
                font.family: DeckTheme.interfaceFont
                font.pixelSize: 15
                font.weight: Font.Bold
                color: DeckTheme.textPrimary
                anchors.verticalCenter: parent.verticalCenter
            }
        }

        Rectangle {
            width: 1
            anchors { top: parent.top; bottom: parent.bottom; right: parent.right }
            color: DeckTheme.divider
        }
    }

    Item {
        id: page
        objectName: "settingsPage"
        anchors { top: parent.top; bottom: parent.bottom; left: sidebar.right; right: parent.right }
    }
}
