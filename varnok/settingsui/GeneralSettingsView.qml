import QtQuick
import QtQuick.Controls.Basic
import Varnok.Theme
import Varnok.Settings

// The General tab: login and sounds, the theme, the history's retention, and software updates.
Column {
    id: page

    property SettingsWindowViewModel viewModel
    // Called with the new theme's lightness; the window cross-fades to it. Without one, it is set at once.
    property var switchTheme: null
    readonly property QtObject settings: viewModel ? viewModel.settings : null
    readonly property UpdateStatusViewModel updates: viewModel ? viewModel.updates : null

    spacing: 16

    component Divider: Rectangle { width: parent ? parent.width : 0; height: 1; color: DeckTheme.divider }
    component Card: SettingsCard { width: page.width; padding: 0 }

    Card {
        Column {
            width: parent.width
            SettingRow {
                id: loginRow
                width: parent.width
                symbol: "arrow.right.circle"; accent: DeckTheme.appleBlue
                readonly property string unavailable: page.settings ? page.settings.openAtLoginUnavailableReason : ""
                title: "Open at Login"
                subtitle: unavailable !== "" ? unavailable : "Launch varnok automatically when starting Linux"
                IOSSwitch {
                    objectName: "openAtLoginSwitch"
                    enabled: loginRow.unavailable === ""
                    checked: page.settings ? page.settings.openAtLogin && enabled : false
                    onToggled: page.settings.openAtLogin = checked
                }
            }
            Divider {}
            SettingRow {
                width: parent.width
                symbol: "speaker.wave.2"; accent: DeckTheme.applePurple
                title: "Sound Effects"; subtitle: "Play subtle haptic audio cue on clip copy and paste"
                IOSSwitch {
                    checked: page.settings ? page.settings.soundEffectsEnabled : false
                    onToggled: page.settings.soundEffectsEnabled = checked
                }
            }
        }
    }

    Card {
        Column {
            x: 14
            y: 14
            width: parent.width - 28
            height: implicitHeight + 28
            spacing: 10
            ThemeText {
                text: "Theme"
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: DeckTheme.textPrimary
            }
            Row {
                width: parent.width
                spacing: 12
                Repeater {
                    model: [
                        { title: "Light", light: true, background: "#ECECED", card: "white", bar: "#007AFF" },
                        { title: "Dark", light: false, background: "#151518", card: "#232328", bar: "#0A84FF" }
                    ]
                    Rectangle {
                        id: themeCard
                        required property var modelData
                        readonly property bool selected: page.viewModel && page.viewModel.lightTheme === modelData.light
                        objectName: "themeCard-" + modelData.title
                        width: (parent.width - 12) / 2
                        height: themeColumn.implicitHeight + 20
                        radius: 12
                        color: selected ? Qt.rgba(10 / 255, 132 / 255, 1, 0.18)
                                        : (DeckTheme.isLight ? Qt.rgba(0, 0, 0, 0.03) : Qt.rgba(1, 1, 1, 0.05))
                        border.width: selected ? 2 : 1
                        border.color: selected ? DeckTheme.appleBlue : DeckTheme.divider
                        Column {
                            id: themeColumn
                            anchors { fill: parent; margins: 10 }
                            spacing: 8
                            Rectangle {
                                width: parent.width
                                height: 56
                                radius: 8
                                color: themeCard.modelData.background
                                Column {
                                    anchors.centerIn: parent
                                    spacing: 5
                                    Rectangle { width: 32; height: 4; radius: 2; color: Qt.rgba(0.5, 0.5, 0.5, 0.3) }
                                    Row {
                                        spacing: 6
                                        Repeater {
                                            model: 2
                                            Rectangle {
                                                required property int index
                                                width: 56
                                                height: 18
                                                radius: 4
                                                color: themeCard.modelData.card
                                                Column {
                                                    anchors { left: parent.left; leftMargin: 4; verticalCenter: parent.verticalCenter }
                                                    spacing: 3
                                                    Rectangle { width: 24; height: 4; radius: 2; color: index === 0 ? themeCard.modelData.bar : DeckTheme.appleOrange }
                                                    Rectangle { width: 44; height: 3; radius: 1.5; color: Qt.rgba(0.5, 0.5, 0.5, 0.2) }
                                                }
                                            }
                                        }
                                    }
                                }
                            }
                            Item {
                                width: parent.width
                                height: 16
                                ThemeText {
                                    x: 2
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: themeCard.modelData.title
                                    font.pixelSize: 12
                                    font.weight: themeCard.selected ? Font.DemiBold : Font.Medium
                                    color: themeCard.selected ? DeckTheme.textPrimary : DeckTheme.textSecondary
                                }
                                Rectangle {
                                    anchors { right: parent.right; rightMargin: 2; verticalCenter: parent.verticalCenter }
                                    width: 14
                                    height: 14
                                    radius: 7
                                    color: themeCard.selected ? DeckTheme.appleBlue : "transparent"
                                    border.width: 1.5
                                    border.color: themeCard.selected ? DeckTheme.appleBlue : DeckTheme.divider
                                    Text {
                                        visible: themeCard.selected
                                        anchors.centerIn: parent
                                        text: DeckTheme.symbol("checkmark")
                                        font.family: DeckTheme.symbolFont
                                        font.pixelSize: 10
                                        color: "white"
                                    }
                                }
                            }
                        }
                        TapHandler {
                            onTapped: {
                                if (page.switchTheme)
                                    page.switchTheme(themeCard.modelData.light)
                                else
                                    page.viewModel.lightTheme = themeCard.modelData.light
                            }
                        }
                    }
                }
            }
        }
    }

    Card {
        Column {
            width: parent.width
            SettingRow {
                width: parent.width
                symbol: "clock.arrow.circlepath"; accent: DeckTheme.appleOrange
                title: "Keep History"; subtitle: "Retention period before unpinned clips are automatically cleared"
                ComboBox {
                    id: retentionPicker
                    objectName: "retentionPicker"
                    width: 100
                    height: 26
                    background: Rectangle {
                        radius: 6
                        color: DeckTheme.isLight ? "white" : Qt.rgba(1, 1, 1, 0.1)
                        border.color: DeckTheme.isLight ? Qt.rgba(0, 0, 0, 0.15) : Qt.rgba(1, 1, 1, 0.15)
                    }
                    contentItem: Text {
                        leftPadding: 10
                        verticalAlignment: Text.AlignVCenter
                        text: retentionPicker.displayText
                        font: retentionPicker.font
                        color: DeckTheme.textPrimary
                    }
                    indicator: Text {
                        x: retentionPicker.width - width - 8
                        anchors.verticalCenter: parent.verticalCenter
                        text: DeckTheme.symbol("chevron.down")
                        font.family: DeckTheme.symbolFont
                        font.pixelSize: 14
                        color: DeckTheme.textSecondary
                    }
                    model: page.viewModel ? page.viewModel.retentionOptions : []
                    currentIndex: page.viewModel ? page.viewModel.retentionOptions.indexOf(page.viewModel.retention) : -1
                    onActivated: index => page.viewModel.retention = page.viewModel.retentionOptions[index]
                    font.family: DeckTheme.interfaceFont
                    font.pixelSize: 12
                }
            }
            Divider {}
            Rectangle {
                width: parent.width
                height: infoRow.implicitHeight + 18
                color: DeckTheme.isLight ? Qt.rgba(0, 0, 0, 0.02) : Qt.rgba(1, 1, 1, 0.02)
                Row {
                    id: infoRow
                    x: 14
                    y: 9
                    width: parent.width - 28
                    spacing: 8
                    Text {
                        y: 1
                        text: DeckTheme.symbol("info.circle.fill")
                        font.family: DeckTheme.symbolFont
                        font.pixelSize: 12
                        color: Qt.rgba(10 / 255, 132 / 255, 1, 0.85)
                    }
                    ThemeText {
                        width: parent.width - 20
                        wrapMode: Text.WordWrap
                        text: "Automatically stores copied text, code, images, links, colors, and lightweight file references without duplicating large files on disk. Pinned items are never deleted."
                        font.pixelSize: 11
                        color: DeckTheme.textTertiary
                    }
                }
            }
        }
    }

    Card {
        Column {
            width: parent.width
            SettingRow {
                id: updateRow
                width: parent.width
                symbol: "arrow.triangle.2.circlepath"; accent: DeckTheme.appleBlue
                title: "Software Updates"
                detail: page.updates ? "v" + page.updates.currentVersion + " (" + page.updates.currentBuild + ")" : ""
                // Where the system's package manager updates varnok, the card says so instead of offering to.
                subtitle: !page.updates ? ""
                          : page.updates.updatesItself ? page.updates.statusText
                          : page.updates.kind === "updateAvailable" ? page.updates.statusText + " " + page.updates.howToUpdate
                          : page.updates.statusText !== "" ? page.updates.statusText : page.updates.packageManagerNote
                subtitleWeight: !page.updates ? Font.Normal : page.updates.statusWeight === "semibold" ? Font.DemiBold
                                : page.updates.statusWeight === "medium" ? Font.Medium : Font.Normal
                subtitleColor: !page.updates || page.updates.statusText === "" ? DeckTheme.textSecondary : page.updates.statusColor === "green" ? DeckTheme.appleGreen
                               : page.updates.statusColor === "red" ? DeckTheme.appleRed : DeckTheme.appleBlue
                Item {
                    width: Math.max(80, updateNow.visible ? updateNow.width : checkNow.width)
                    height: 26
                    PlainButton {
                        id: updateNow
                        objectName: "updateNowButton"
                        anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                        visible: page.updates && page.updates.kind === "updateAvailable" && page.updates.updatesItself
                        prominent: true
                        text: "Update Now"
                        fontWeight: Font.DemiBold
                        onClicked: page.updates.updateNow()
                    }
                    Spinner {
                        objectName: "generalUpdateSpinner"
                        anchors.centerIn: parent
                        visible: page.updates && ["downloading", "checking", "installing", "readyToRestart"].indexOf(page.updates.kind) >= 0
                    }
                    PlainButton {
                        id: checkNow
                        objectName: "checkNowButton"
                        anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                        visible: !page.updates || ["idle", "upToDate", "error"].indexOf(page.updates.kind) >= 0
                        text: "Check Now"
                        onClicked: page.updates.checkNow()
                    }
                }
            }
            Divider { visible: releaseNotes.visible }
            Column {
                id: releaseNotes
                visible: page.updates && page.updates.kind === "updateAvailable"
                x: 14
                width: parent.width - 28
                topPadding: 10
                bottomPadding: 10
                spacing: 6
                Row {
                    spacing: 8
                    ThemeText { text: "Release Notes:"; font.pixelSize: 11; font.weight: Font.DemiBold; color: DeckTheme.textPrimary }
                    Text { text: page.updates ? page.updates.releaseDate : ""; font.family: DeckTheme.monospacedFont; font.pixelSize: 10; color: DeckTheme.textTertiary }
                }
                Rectangle {
                    width: parent.width
                    height: notesText.implicitHeight + 16
                    radius: 6
                    color: DeckTheme.isLight ? Qt.rgba(0, 0, 0, 0.03) : Qt.rgba(1, 1, 1, 0.05)
                    ThemeText {
                        id: notesText
                        x: 8
                        y: 8
                        width: parent.width - 16
                        wrapMode: Text.WordWrap
                        text: page.updates ? page.updates.releaseNotes : ""
                        font.pixelSize: 11
                        color: DeckTheme.textSecondary
                    }
                }
            }
            Divider {}
            SettingRow {
                width: parent.width
                title: "Automatically Check for Updates"
                subtitle: "Silently checks " + (page.updates ? page.updates.checkHost : "") + " once every 24 hours"
                IOSSwitch {
                    checked: page.settings ? page.settings.automaticallyCheckForUpdates : false
                    onToggled: page.settings.automaticallyCheckForUpdates = checked
                }
            }
        }
    }
}
