import QtQuick
import Varnok.Theme
import QtQuick.Controls.Basic
import Varnok.Drawer

// The new-board form: a title, one of the curated emojis and one of the curated colours.
Popup {
    id: popover

    property TopControlBarViewModel model

    width: 290
    padding: 16
    modal: false
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onOpened: titleField.forceActiveFocus()
    background: Rectangle {
        radius: 12
        color: DeckTheme.popoverBackground
        border.color: DeckTheme.menuBorder
    }

    contentItem: Column {
        spacing: 12

        ThemeText {
            text: "Create New Board"
            font.pixelSize: 13
            font.weight: Font.DemiBold
            color: DeckTheme.textPrimary
        }
        Row {
            spacing: 8
            Rectangle {
                width: 36
                height: 36
                radius: 8
                readonly property color chosen: DeckTheme.hex(popover.model ? popover.model.newBoardColor : "#BF5AF2")
                color: Qt.rgba(chosen.r, chosen.g, chosen.b, 0.25)
                border.color: Qt.rgba(chosen.r, chosen.g, chosen.b, 0.5)
                EmojiText { anchors.centerIn: parent; text: popover.model ? popover.model.newBoardEmoji : ""; font.pixelSize: 22 }
            }
            TextField {
                id: titleField
                objectName: "newBoardTitle"
                width: 290 - 32 - 44
                height: 36
                placeholderText: "Board Name (e.g. Passwords, Assets)"
                placeholderTextColor: DeckTheme.textTertiary
                font.family: DeckTheme.interfaceFont
                font.pixelSize: 12
                color: DeckTheme.textPrimary
                padding: 8
                text: popover.model ? popover.model.newBoardTitle : ""
                onTextChanged: if (popover.model && popover.model.newBoardTitle !== text) popover.model.newBoardTitle = text
                // Middle-button paste of the primary selection, read away from the interface.
                MouseArea {
                    anchors.fill: parent
                    acceptedButtons: Qt.MiddleButton
                    enabled: TextFields.readsSelection()
                    onClicked: (mouse) => TextFields.pasteSelection(titleField, titleField.positionAt(mouse.x, mouse.y))
                }
                Keys.onPressed: (event) => {
                    if (event.matches(StandardKey.Paste) && TextFields.paste(titleField)) {
                        event.accepted = true
                        popover.model.newBoardTitle = text
                    }
                }
                background: Rectangle {
                    radius: 6
                    color: DeckTheme.fieldBackground
                    border.color: DeckTheme.capsuleBorder
                }
            }
        }
        Column {
            spacing: 6
            ThemeText { text: "Choose Icon"; font.pixelSize: 11; font.weight: Font.Medium; color: DeckTheme.textSecondary }
            Grid {
                columns: 7
                spacing: 4
                Repeater {
                    model: popover.model ? popover.model.curatedEmojis : []
                    Rectangle {
                        required property string modelData
                        readonly property bool chosen: popover.model && popover.model.newBoardEmoji === modelData
                        width: 32
                        height: 32
                        radius: 6
                        color: chosen ? Qt.rgba(10 / 255, 132 / 255, 1, 0.3) : (DeckTheme.isLight ? Qt.rgba(0, 0, 0, 0.04) : Qt.rgba(1, 1, 1, 0.06))
                        border.width: chosen ? 1 : 0
                        border.color: DeckTheme.appleBlue
                        EmojiText { anchors.centerIn: parent; text: parent.modelData; font.pixelSize: 16 }
                        TapHandler { onTapped: popover.model.newBoardEmoji = parent.modelData }
                    }
                }
            }
        }
        Column {
            spacing: 6
            ThemeText { text: "Color Accent"; font.pixelSize: 11; font.weight: Font.Medium; color: DeckTheme.textSecondary }
            Row {
                spacing: 8
                Repeater {
                    model: popover.model ? popover.model.curatedColors : []
                    Rectangle {
                        required property string modelData
                        width: 20
                        height: 20
                        radius: 10
                        color: DeckTheme.hex(modelData)
                        border.width: popover.model && popover.model.newBoardColor === modelData ? 2 : 0
                        border.color: DeckTheme.isLight ? Qt.rgba(0, 0, 0, 0.6) : "white"
                        TapHandler { onTapped: popover.model.newBoardColor = parent.modelData }
                    }
                }
            }
        }
        Item {
            width: 258
            height: createButton.height + 4
            DeckButton {
                anchors { left: parent.left; bottom: parent.bottom }
                text: "Cancel"
                onClicked: popover.model.showingNewBoardSheet = false
            }
            DeckButton {
                id: createButton
                objectName: "createBoardButton"
                anchors { right: parent.right; bottom: parent.bottom }
                text: "Create Board"
                prominent: true
                enabled: popover.model ? popover.model.canCreateBoard : false
                onClicked: popover.model.createBoard()
            }
        }
    }
}
