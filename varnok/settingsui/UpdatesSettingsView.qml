import QtQuick
import QtQuick.Controls.Basic
import Varnok.Theme
import Varnok.Settings

// The Updates tab: the application's identity, the update status, an available release's notes and the
// automatic check.
Column {
    id: page

    property SettingsWindowViewModel viewModel
    readonly property QtObject settings: viewModel ? viewModel.settings : null
    readonly property UpdateStatusViewModel updates: viewModel ? viewModel.updates : null
    readonly property string kind: updates ? updates.kind : "idle"

    spacing: 16
    topPadding: -4

    SettingsCard {
        width: page.width
        padding: 20
        Column {
            width: parent.width
            spacing: 12
            AppLogoView { size: 64; cornerRadius: 16; anchors.horizontalCenter: parent.horizontalCenter }
            Column {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 3
                ThemeText {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "varnok for Linux"
                    font.pixelSize: 15
                    font.weight: Font.Bold
                    color: DeckTheme.textPrimary
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: page.updates ? "Version " + page.updates.currentVersion + " (Build " + page.updates.currentBuild + ")" : ""
                    font.family: DeckTheme.monospacedFont
                    font.pixelSize: 12
                    font.weight: Font.Medium
                    color: DeckTheme.textSecondary
                }
                ThemeText {
                    objectName: "packageManagerNote"
                    visible: page.updates !== null && !page.updates.updatesItself
                    anchors.horizontalCenter: parent.horizontalCenter
                    topPadding: 4
                    text: page.updates ? page.updates.packageManagerNote : ""
                    font.pixelSize: 11
                    color: DeckTheme.textTertiary
                }
            }
            // The status area.
            Item {
                objectName: "updateStatusArea"
                width: parent.width
                height: status.implicitHeight
                Column {
                    id: status
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 8
                    PlainButton {
                        visible: page.kind === "idle"
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "Check for Updates..."
                        fontSize: 12
                        onClicked: page.updates.checkNow()
                    }
                    Row {
                        visible: page.kind === "checking" || page.kind === "installing"
                        anchors.horizontalCenter: parent.horizontalCenter
                        spacing: 8
                        Spinner {
                            objectName: "updatesSpinner"
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        ThemeText {
                            anchors.verticalCenter: parent.verticalCenter
                            text: page.kind === "checking" ? "Checking for updates..." : "Installing update..."
                            font.pixelSize: 12
                            color: DeckTheme.appleBlue
                        }
                    }
                    Row {
                        visible: page.kind === "upToDate" || page.kind === "updateAvailable"
                        anchors.horizontalCenter: parent.horizontalCenter
                        spacing: 6
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: DeckTheme.symbol(page.kind === "upToDate" ? "checkmark.circle.fill" : "arrow.down.circle.fill")
                            font.family: DeckTheme.symbolFont
                            font.pixelSize: 16
                            color: page.kind === "upToDate" ? DeckTheme.appleGreen : DeckTheme.appleBlue
                        }
                        ThemeText {
                            anchors.verticalCenter: parent.verticalCenter
                            text: page.kind === "upToDate" ? "varnok is up to date"
                                                           : "varnok v" + (page.updates ? page.updates.releaseVersion : "") + " is Available!"
                            font.pixelSize: 13
                            font.weight: Font.DemiBold
                            color: DeckTheme.textPrimary
                        }
                    }
                    PlainButton {
                        visible: page.kind === "upToDate"
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "Check Again"
                        onClicked: page.updates.checkNow()
                    }
                    PlainButton {
                        objectName: "updatesUpdateNow"
                        visible: page.kind === "updateAvailable" && page.updates.updatesItself
                        anchors.horizontalCenter: parent.horizontalCenter
                        prominent: true
                        fontSize: 12
                        fontWeight: Font.DemiBold
                        text: DeckTheme.symbol("sparkles") + "  Update Now (v" + (page.updates ? page.updates.releaseVersion : "") + ")"
                        onClicked: page.updates.updateNow()
                    }
                    // Where varnok does not update itself: how to get the new release, and where from.
                    ThemeText {
                        objectName: "updatesHowTo"
                        visible: page.kind === "updateAvailable" && !page.updates.updatesItself
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: Math.min(implicitWidth, page.width - 60)
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WordWrap
                        text: page.updates ? page.updates.howToUpdate : ""
                        font.pixelSize: 11
                        color: DeckTheme.textSecondary
                    }
                    PlainButton {
                        objectName: "updatesDownloadPage"
                        visible: page.kind === "updateAvailable" && !page.updates.updatesItself && page.updates.downloadPage !== ""
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "Open Download Page"
                        onClicked: Qt.openUrlExternally(page.updates.downloadPage)
                    }
                    ProgressBar {
                        visible: page.kind === "downloading"
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 200
                        from: 0
                        to: 1
                        value: page.updates ? page.updates.progress : 0
                    }
                    ThemeText {
                        visible: page.kind === "downloading" || page.kind === "error" || page.kind === "readyToRestart"
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: Math.min(implicitWidth, page.width - 60)
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WordWrap
                        text: !page.updates ? "" : page.kind === "downloading" ? page.updates.statusText
                              : page.kind === "error" ? page.updates.errorMessage : "Restarting varnok..."
                        font.pixelSize: page.kind === "readyToRestart" ? 13 : 11
                        font.weight: page.kind === "readyToRestart" ? Font.DemiBold : Font.Normal
                        color: page.kind === "downloading" ? DeckTheme.appleBlue
                               : page.kind === "error" ? DeckTheme.appleRed : DeckTheme.appleGreen
                    }
                    PlainButton {
                        visible: page.kind === "error"
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "Try Again"
                        onClicked: page.updates.checkNow()
                    }
                }
            }
        }
    }

    SettingsCard {
        visible: page.kind === "updateAvailable"
        width: page.width
        padding: 14
        Column {
            width: parent.width
            spacing: 8
            Item {
                width: parent.width
                height: whatsNew.implicitHeight
                ThemeText {
                    id: whatsNew
                    text: "What's New in v" + (page.updates ? page.updates.releaseVersion : "")
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    color: DeckTheme.textPrimary
                }
                Text {
                    anchors.right: parent.right
                    text: page.updates ? page.updates.releaseDate : ""
                    font.family: DeckTheme.monospacedFont
                    font.pixelSize: 11
                    color: DeckTheme.textTertiary
                }
            }
            Rectangle {
                width: parent.width
                height: notes.implicitHeight + 20
                radius: 8
                color: DeckTheme.isLight ? Qt.rgba(0, 0, 0, 0.03) : Qt.rgba(1, 1, 1, 0.04)
                ThemeText {
                    id: notes
                    x: 10
                    y: 10
                    width: parent.width - 20
                    wrapMode: Text.WordWrap
                    text: page.updates ? page.updates.releaseNotes : ""
                    font.pixelSize: 12
                    color: DeckTheme.textSecondary
                }
            }
        }
    }

    SettingsCard {
        width: page.width
        padding: 0
        SettingRow {
            width: parent.width
            title: "Automatically Check for Updates"
            IOSSwitch {
                checked: page.settings ? page.settings.automaticallyCheckForUpdates : false
                onToggled: page.settings.automaticallyCheckForUpdates = checked
            }
        }
    }
}
