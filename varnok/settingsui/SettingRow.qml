import QtQuick
import Varnok.Theme

// A setting: an icon tile in the row's accent colour, a title over a subtitle, and a control on the right.
Item {
    id: row

    property string symbol
    property color accent: DeckTheme.appleBlue
    property string title
    property string subtitle
    // Shown after the title in a monospaced face (a version number).
    property string detail
    // Something shown after the title (a badge).
    property Component titleAccessory: null
    property color subtitleColor: DeckTheme.textSecondary
    property int subtitleWeight: Font.Normal
    default property alias control: controlSlot.data

    implicitHeight: Math.max(texts.implicitHeight, controlSlot.childrenRect.height, 24) + 20

    Rectangle {
        id: tile
        visible: row.symbol !== ""
        anchors { left: parent.left; leftMargin: 14; verticalCenter: parent.verticalCenter }
        width: visible ? 24 : 0
        height: 24
        radius: 6
        color: Qt.rgba(row.accent.r, row.accent.g, row.accent.b, 0.15)
        border.color: Qt.rgba(row.accent.r, row.accent.g, row.accent.b, 0.25)
        Text {
            anchors.centerIn: parent
            text: DeckTheme.symbol(row.symbol)
            font.family: DeckTheme.symbolFont
            font.pixelSize: 14
            color: row.accent
        }
    }
    Column {
        id: texts
        anchors {
            left: tile.visible ? tile.right : parent.left
            leftMargin: tile.visible ? 12 : 14
            right: controlSlot.left
            rightMargin: 12
            verticalCenter: parent.verticalCenter
        }
        spacing: 2
        Row {
            spacing: 6
            ThemeText {
                objectName: "rowTitle"
                text: row.title
                font.pixelSize: 13
                font.weight: Font.Medium
                color: DeckTheme.textPrimary
            }
            Text {
                visible: row.detail !== ""
                anchors.baseline: parent.children[0].baseline
                text: row.detail
                font.family: DeckTheme.monospacedFont
                font.pixelSize: 11
                font.weight: Font.Medium
                color: DeckTheme.textSecondary
            }
            Loader {
                active: row.titleAccessory !== null
                sourceComponent: row.titleAccessory
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        ThemeText {
            objectName: "rowSubtitle"
            width: parent.width
            visible: text !== ""
            text: row.subtitle
            wrapMode: Text.WordWrap
            font.pixelSize: 11
            font.weight: row.subtitleWeight
            color: row.subtitleColor
        }
    }
    Item {
        id: controlSlot
        anchors { right: parent.right; rightMargin: 14; verticalCenter: parent.verticalCenter }
        width: childrenRect.width
        height: childrenRect.height
    }
}
