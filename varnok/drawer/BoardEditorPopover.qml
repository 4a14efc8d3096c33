import QtQuick
import Varnok.Theme
import QtQuick.Controls.Basic
import Varnok.Drawer

// Writes a new clip straight onto the active board.
Popup {
    id: popover

    property DeckDrawerViewModel viewModel

    padding: 14
    modal: false
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onOpened: editor.forceActiveFocus()
    background: Rectangle {
        radius: 12
        color: DeckTheme.popoverBackground
        border.color: DeckTheme.menuBorder
    }

    contentItem: Column {
        spacing: 12

        Row {
            spacing: 5
            EmojiText {
                anchors.verticalCenter: parent.verticalCenter
                text: popover.viewModel ? popover.viewModel.activeBoardEmoji : ""
                font.pixelSize: 13
            }
            ThemeText {
                objectName: "boardEditorTitle"
                // As wide as the field below at most: a long board title is shortened.
                width: Math.min(implicitWidth, 320 - 18)
                elide: Text.ElideRight
                text: "Add Item to " + (popover.viewModel ? popover.viewModel.activeBoardTitle : "")
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: DeckTheme.textPrimary
            }
        }
        Rectangle {
            width: 320
            height: 110
            radius: 8
            color: DeckTheme.fieldBackground
            border.color: DeckTheme.capsuleBorder
            clip: true
            Flickable {
                id: scroller
                anchors { fill: parent; margins: 6 }
                contentHeight: editor.implicitHeight
                boundsBehavior: Flickable.StopAtBounds
                TextEdit {
                    id: editor
                    objectName: "newCardText"
                    width: scroller.width
                    wrapMode: TextEdit.Wrap
                    font.family: DeckTheme.interfaceFont
                    font.pixelSize: 12
                    color: DeckTheme.textPrimary
                    selectByMouse: true
                    Keys.onPressed: (event) => {
                        if (event.matches(StandardKey.Paste) && TextFields.paste(editor))
                            event.accepted = true
                    }
                    text: popover.viewModel ? popover.viewModel.newCardText : ""
                    onTextChanged: if (popover.viewModel && popover.viewModel.newCardText !== text) popover.viewModel.newCardText = text
                    // Middle-button paste of the primary selection, read away from the interface.
                    MouseArea {
                        anchors.fill: parent
                        acceptedButtons: Qt.MiddleButton
                        enabled: TextFields.readsSelection()
                        onClicked: (mouse) => TextFields.pasteSelection(editor, editor.positionAt(mouse.x, mouse.y))
                    }
                    onCursorRectangleChanged: {
                        if (cursorRectangle.y < scroller.contentY)
                            scroller.contentY = cursorRectangle.y
                        else if (cursorRectangle.y + cursorRectangle.height > scroller.contentY + scroller.height)
                            scroller.contentY = cursorRectangle.y + cursorRectangle.height - scroller.height
                    }
                }
            }
        }
        Item {
            width: 320
            height: addButton.height
            DeckButton {
                anchors { left: parent.left; verticalCenter: parent.verticalCenter }
                text: "Cancel"
                onClicked: popover.viewModel.cancelAddToBoard()
            }
            DeckButton {
                id: addButton
                objectName: "addToBoardButton"
                anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                text: "Add to Board"
                prominent: true
                enabled: popover.viewModel ? popover.viewModel.canAddToBoard : false
                onClicked: popover.viewModel.addToBoard()
            }
        }
    }
}
