import QtQuick
import Varnok.Theme
import QtQuick.Controls.Basic
import Varnok.Drawer

// One row of a DeckMenu: the theme's font and colours, the accent blue behind the row under the pointer.
MenuItem {
    id: item

    property bool destructive: false
    readonly property color tone: !enabled ? DeckTheme.textTertiary
                                : highlighted ? "white"
                                : destructive ? DeckTheme.appleRed : DeckTheme.textPrimary

    implicitHeight: 26
    leftPadding: 10
    rightPadding: 10
    // A leading emoji (a board's) in colour, then the text, shortened when the menu is narrower.
    readonly property var parts: DeckTheme.splitLeadingEmoji(item.text)
    contentItem: Item {
        implicitWidth: label.implicitWidth + (emoji.visible ? emoji.implicitWidth + 5 : 0)
        implicitHeight: label.implicitHeight
        EmojiText {
            id: emoji
            objectName: "menuRowEmoji"
            anchors.verticalCenter: parent.verticalCenter
            visible: text !== ""
            text: item.parts[0]
            font.pixelSize: 12
        }
        Text {
            id: label
            x: emoji.visible ? emoji.implicitWidth + 5 : 0
            width: parent.width - x
            height: parent.height
            text: item.parts[1]
            font.family: DeckTheme.interfaceFont
            font.pixelSize: 12
            color: item.tone
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
            rightPadding: item.subMenu ? 14 : 0
        }
    }
    arrow: Text {
        x: item.width - width - 8
        anchors.verticalCenter: parent.verticalCenter
        visible: item.subMenu
        text: DeckTheme.symbol("chevron.right")
        font.family: DeckTheme.symbolFont
        font.pixelSize: 12
        color: item.tone
    }
    indicator: null
    background: Rectangle {
        radius: 5
        color: item.highlighted && item.enabled ? DeckTheme.appleBlue : "transparent"
    }
}
