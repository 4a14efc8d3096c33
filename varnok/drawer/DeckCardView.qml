import QtQuick
import Varnok.Drawer

// One clip as a card: header with the source application and the age, a body by kind, and a footer with
// the summary line and the quick-paste key.
Item {
    id: card

    required property int index
    required property string kind
    required property string previewText
    required property string subtitle
    required property string sourceAppName
    required property string tint
    required property bool isPinned
    required property var urlTitle
    required property var urlDomain
    required property var createdAt

    property var viewModel
    property bool isSelected: false
    readonly property bool highlighted: isSelected || hover.hovered
    readonly property color tintColor: DeckTheme.hex(tint)

    width: 250
    height: 255

    HoverHandler { id: hover }
    TapHandler {
        onTapped: {
            card.viewModel.select(card.index)
            card.viewModel.pasteAt(card.index, false)
        }
    }

    Rectangle {
        id: frame
        objectName: "cardFrame"
        width: parent.width
        height: parent.height
        y: card.highlighted ? -4 : 0
        radius: 14
        color: DeckTheme.cardBackground
        border.width: card.highlighted ? 2 : 1
        border.color: card.highlighted ? DeckTheme.appleBlue : DeckTheme.cardBorder
        clip: true
        Behavior on y { NumberAnimation { duration: 160; easing.type: Easing.InOutQuad } }

        Column {
            anchors.fill: parent
            anchors.margins: frame.border.width

            // Header
            Rectangle {
                width: parent.width
                height: 38
                color: Qt.rgba(card.tintColor.r, card.tintColor.g, card.tintColor.b, DeckTheme.isLight ? 0.12 : 0.2)
                Row {
                    anchors { left: parent.left; leftMargin: 12; verticalCenter: parent.verticalCenter }
                    spacing: 6
                    Text {
                        text: DeckTheme.symbol("app.fill")
                        font.family: DeckTheme.symbolFont
                        font.pixelSize: 20
                        color: card.tintColor
                    }
                    Text {
                        text: card.sourceAppName
                        font.family: DeckTheme.interfaceFont
                        font.pixelSize: 12
                        font.bold: true
                        color: DeckTheme.textPrimary
                        elide: Text.ElideRight
                        width: 120
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
                Row {
                    anchors { right: parent.right; rightMargin: 12; verticalCenter: parent.verticalCenter }
                    spacing: 4
                    Text { visible: card.isPinned; text: "📌"; font.pixelSize: 11 }
                    Text {
                        text: card.viewModel ? card.viewModel.ageText(card.createdAt) : ""
                        font.family: DeckTheme.interfaceFont
                        font.pixelSize: 11
                        font.weight: Font.Medium
                        color: Qt.rgba(card.tintColor.r, card.tintColor.g, card.tintColor.b, DeckTheme.isLight ? 0.95 : 0.85)
                    }
                }
                Rectangle {
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: 1
                    color: Qt.rgba(card.tintColor.r, card.tintColor.g, card.tintColor.b, DeckTheme.isLight ? 0.2 : 0.3)
                }
            }

            // Body
            Rectangle {
                width: parent.width
                height: parent.height - 38 - 28
                color: DeckTheme.cardBodyBackground

                Rectangle {
                    visible: card.kind === "color"
                    anchors.fill: parent
                    anchors.margins: 12
                    radius: 10
                    color: DeckTheme.hex(card.previewText)
                }
                Column {
                    visible: card.kind === "url"
                    anchors { fill: parent; margins: 12 }
                    spacing: 6
                    Text {
                        width: parent.width
                        text: card.urlTitle !== undefined ? card.urlTitle : card.previewText
                        font.family: DeckTheme.interfaceFont
                        font.pixelSize: 13
                        font.bold: true
                        color: DeckTheme.textPrimary
                        wrapMode: Text.Wrap
                        maximumLineCount: 3
                        elide: Text.ElideRight
                    }
                    Text {
                        text: card.urlDomain !== undefined ? card.urlDomain : "web"
                        font.family: DeckTheme.interfaceFont
                        font.pixelSize: 11
                        color: DeckTheme.textSecondary
                    }
                }
                Text {
                    visible: card.kind !== "color" && card.kind !== "url"
                    anchors { fill: parent; margins: 12 }
                    text: card.previewText
                    font.family: card.kind === "code" ? DeckTheme.monospacedFont : DeckTheme.interfaceFont
                    font.pixelSize: card.kind === "code" ? 11 : 13
                    color: DeckTheme.textPrimary
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                    clip: true
                    textFormat: Text.PlainText
                }
            }

            // Footer
            Rectangle {
                width: parent.width
                height: 28
                color: DeckTheme.cardFooterBackground
                Rectangle { width: parent.width; height: 1; color: DeckTheme.divider }
                Text {
                    anchors { left: parent.left; leftMargin: 12; verticalCenter: parent.verticalCenter }
                    text: card.subtitle
                    font.family: DeckTheme.interfaceFont
                    font.pixelSize: 11
                    font.weight: Font.Medium
                    color: DeckTheme.textSecondary
                }
                Rectangle {
                    objectName: "keyCap"
                    visible: card.index < 9
                    anchors { right: parent.right; rightMargin: 12; verticalCenter: parent.verticalCenter }
                    width: capText.implicitWidth + 10
                    height: capText.implicitHeight + 4
                    radius: 4
                    color: DeckTheme.capsuleBackground
                    border.color: DeckTheme.capsuleBorder
                    Text {
                        id: capText
                        anchors.centerIn: parent
                        text: card.viewModel ? card.viewModel.keyCapText(card.index) : ""
                        font.family: DeckTheme.monospacedFont
                        font.pixelSize: 10
                        font.weight: Font.DemiBold
                        color: DeckTheme.isLight ? DeckTheme.textPrimary : Qt.rgba(1, 1, 1, 0.9)
                    }
                }
            }
        }
    }
}
