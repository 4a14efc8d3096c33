import QtQuick
import Varnok.Theme
import Varnok.Settings

// The Shortcuts tab: the drawer shortcut as key caps with its recorder (or, where the desktop keeps its keys,
// the command to bind there), and the drawer's fixed keys.
Column {
    id: page

    property ShortcutRecorder recorder
    // The desktop owns the keys: the user binds our command in its settings instead of recording here.
    readonly property bool bindsOnDesktop: recorder !== null && recorder.desktopCommand !== ""

    spacing: 14
    // Leaving the tab ends a recording: keys typed elsewhere are not captured.
    Component.onDestruction: if (recorder) recorder.stopRecording()

    SettingsCard {
        width: page.width
        Column {
            width: parent.width
            spacing: 12
            Item {
                width: parent.width
                height: Math.max(tile.height, page.bindsOnDesktop ? 0 : recordRow.height)

                Rectangle {
                    id: tile
                    anchors.verticalCenter: parent.verticalCenter
                    width: 40
                    height: 40
                    radius: 10
                    color: Qt.rgba(10 / 255, 132 / 255, 1, 0.15)
                    border.color: Qt.rgba(10 / 255, 132 / 255, 1, 0.25)
                    Text {
                        anchors.centerIn: parent
                        text: DeckTheme.symbol("command")
                        font.family: DeckTheme.symbolFont
                        font.pixelSize: 20
                        color: DeckTheme.appleBlue
                    }
                }
                Column {
                    anchors { left: tile.right; leftMargin: 12; verticalCenter: tile.verticalCenter
                              right: page.bindsOnDesktop ? parent.right : recordRow.left; rightMargin: 12 }
                    spacing: 3
                    ThemeText {
                        text: "Toggle varnok Drawer"
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                        color: DeckTheme.textPrimary
                    }
                    ThemeText {
                        width: parent.width
                        text: page.bindsOnDesktop
                          ? "This desktop keeps its keys to itself: in its keyboard settings, add a shortcut that runs this command"
                          : "Global keyboard shortcut to summon the horizontal card deck anywhere"
                        wrapMode: Text.WordWrap
                        font.pixelSize: 11
                        color: DeckTheme.textSecondary
                    }
                }
                Column {
                    id: recordRow
                    visible: !page.bindsOnDesktop
                    anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                    spacing: 10
                    Row {
                        objectName: "shortcutKeycaps"
                        anchors.right: parent.right
                        spacing: 6
                        Repeater {
                            model: page.recorder ? page.recorder.keycaps : []
                            Row {
                                required property var modelData
                                required property int index
                                spacing: 6
                                KeycapBadge { name: modelData.name; anchors.verticalCenter: parent.verticalCenter }
                                ThemeText {
                                    visible: index < (page.recorder ? page.recorder.keycaps.length - 1 : 0)
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: "+"
                                    font.pixelSize: 12
                                    font.weight: Font.Bold
                                    color: DeckTheme.textTertiary
                                }
                            }
                        }
                    }
                    Rectangle {
                        id: recordButton
                        objectName: "recordButton"
                        readonly property bool recording: page.recorder && page.recorder.isRecording
                        anchors.right: parent.right
                        width: recordLabel.implicitWidth + 28
                        height: recordLabel.implicitHeight + 12
                        radius: 8
                        color: recording ? Qt.rgba(10 / 255, 132 / 255, 1, 0.15)
                                         : (DeckTheme.isLight ? Qt.rgba(0, 0, 0, 0.06) : Qt.rgba(1, 1, 1, 0.1))
                        border.color: recording ? DeckTheme.appleBlue : DeckTheme.capsuleBorder
                        ThemeText {
                            id: recordLabel
                            anchors.centerIn: parent
                            text: recordButton.recording ? "Press shortcut keys now (Esc to cancel)..." : "Click to record shortcut"
                            font.pixelSize: 12
                            font.weight: Font.Medium
                            color: recordButton.recording ? DeckTheme.appleBlue : DeckTheme.textSecondary
                        }
                        TapHandler { onTapped: page.recorder.toggleRecording() }
                    }
                }
            }
            Row {
                objectName: "desktopCommand"
                visible: page.bindsOnDesktop
                x: 52
                spacing: 8
                Rectangle {
                    width: commandText.implicitWidth + 20
                    height: commandText.implicitHeight + 10
                    radius: 6
                    color: DeckTheme.isLight ? Qt.rgba(0, 0, 0, 0.05) : Qt.rgba(1, 1, 1, 0.08)
                    border.color: DeckTheme.capsuleBorder
                    TextEdit {
                        id: commandText
                        anchors.centerIn: parent
                        text: page.recorder ? page.recorder.desktopCommand : ""
                        readOnly: true
                        selectByMouse: true
                        font.family: DeckTheme.monospacedFont
                        font.pixelSize: 12
                        color: DeckTheme.textPrimary
                    }
                }
                PlainButton {
                    objectName: "copyCommandButton"
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Copy"
                    onClicked: page.recorder.copyDesktopCommand()
                }
            }
        }
    }

    SettingsCard {
        width: page.width
        padding: 0
        Column {
            width: parent.width
            Repeater {
                model: [
                    { title: "Quick Paste Items 1 to 9", keys: DeckTheme.shortcutText(0x100000, 18) + " ... " + DeckTheme.shortcutText(0x100000, 25) },
                    { title: "Toggle Stealth Privacy Mode", keys: DeckTheme.shortcutText(0x180000, 1) },
                    { title: "Type to Search", keys: "Any Key" }
                ]
                Column {
                    required property var modelData
                    required property int index
                    width: parent.width
                    Rectangle { visible: index > 0; width: parent.width; height: 1; color: DeckTheme.divider }
                    Item {
                        width: parent.width
                        height: 40
                        ThemeText {
                            anchors { left: parent.left; leftMargin: 14; verticalCenter: parent.verticalCenter }
                            text: modelData.title
                            font.pixelSize: 12
                            font.weight: Font.Medium
                            color: DeckTheme.textSecondary
                        }
                        Rectangle {
                            anchors { right: parent.right; rightMargin: 14; verticalCenter: parent.verticalCenter }
                            width: keysText.implicitWidth + 16
                            height: keysText.implicitHeight + 4
                            radius: 4
                            color: DeckTheme.isLight ? Qt.rgba(0, 0, 0, 0.05) : Qt.rgba(1, 1, 1, 0.08)
                            Text {
                                id: keysText
                                anchors.centerIn: parent
                                text: modelData.keys
                                font.family: DeckTheme.monospacedFont
                                font.pixelSize: 11
                                color: DeckTheme.textTertiary
                            }
                        }
                    }
                }
            }
        }
    }
}
