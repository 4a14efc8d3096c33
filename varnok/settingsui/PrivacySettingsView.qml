import QtQuick
import Varnok.Theme
import Varnok.Settings

// The Privacy tab: whether varnok can paste into other applications, kept current while shown, four
// switches, and what this desktop lets varnok do.
Column {
    id: page

    property SettingsWindowViewModel viewModel
    readonly property QtObject settings: viewModel ? viewModel.settings : null
    readonly property bool granted: settings ? settings.isAccessibilityGranted : false

    spacing: 14

    // The permission is asked again when the page shows, when varnok becomes active, and every second.
    Component.onCompleted: if (viewModel) viewModel.refreshAccessibility()
    Timer {
        interval: 1000
        repeat: true
        running: true
        onTriggered: if (page.viewModel) page.viewModel.refreshAccessibility()
    }
    Connections {
        target: Qt.application
        function onStateChanged() {
            if (Qt.application.state === Qt.ApplicationActive && page.viewModel)
                page.viewModel.refreshAccessibility()
        }
    }

    Rectangle {
        width: page.width
        height: bannerRow.implicitHeight + 24
        radius: 12
        color: Qt.rgba(16 / 255, 185 / 255, 129 / 255, 0.1)
        border.color: Qt.rgba(16 / 255, 185 / 255, 129 / 255, 0.25)
        Row {
            id: bannerRow
            x: 12
            y: 12
            width: parent.width - 24
            spacing: 10
            Rectangle {
                width: 28
                height: 28
                radius: 8
                color: Qt.rgba(DeckTheme.appleGreen.r, DeckTheme.appleGreen.g, DeckTheme.appleGreen.b, 0.2)
                Text {
                    anchors.centerIn: parent
                    text: DeckTheme.symbol("shield.fill")
                    font.family: DeckTheme.symbolFont
                    font.pixelSize: 15
                    color: DeckTheme.appleGreen
                }
            }
            Column {
                width: parent.width - 38
                spacing: 3
                ThemeText {
                    text: "Privacy First Architecture"
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    color: DeckTheme.isLight ? "#059669" : "#6EE7B7"
                }
                ThemeText {
                    width: parent.width
                    wrapMode: Text.WordWrap
                    text: "Your clipboard history never leaves your device. Data is stored locally in your home folder."
                    font.pixelSize: 11
                    color: DeckTheme.isLight ? "#047857" : Qt.rgba(DeckTheme.appleGreen.r, DeckTheme.appleGreen.g, DeckTheme.appleGreen.b, 0.8)
                }
            }
        }
    }

    SettingsCard {
        width: page.width
        padding: 0
        Column {
            width: parent.width
            component Divider: Rectangle { width: parent ? parent.width : 0; height: 1; color: DeckTheme.divider }

            // Whether varnok can type Ctrl+V into other applications; where it cannot, what the desktop
            // lacks and what varnok does instead. There is no permission to grant on Linux, so no button.
            SettingRow {
                id: permissionRow
                width: parent.width
                title: "Auto-Paste"
                titleAccessory: permissionBadge
                subtitle: page.granted
                    ? "Ctrl+V is typed into the application in front when you choose a clip."
                    : (page.viewModel ? page.viewModel.autoPasteMissing + " " : "")
                      + "A chosen clip goes to the clipboard; paste it with Ctrl+V."
                PlainButton {
                    id: activeButton
                    objectName: "permissionActive"
                    visible: page.granted
                    enabled: false
                    opacity: 0.7
                    text: DeckTheme.symbol("checkmark") + " Active"
                }
            }
            Divider {}
            SettingRow {
                width: parent.width
                title: "Hide during Screen Sharing"
                subtitle: "X11 cannot hide a window from screen capture: the drawer stays visible while sharing"
                IOSSwitch {
                    checked: page.settings ? page.settings.hideDuringScreenSharing : false
                    onToggled: page.settings.hideDuringScreenSharing = checked
                }
            }
            Divider {}
            SettingRow {
                width: parent.width
                title: "Show Image Previews in Cards"
                subtitle: "Renders visual card thumbnails for copied screenshots and image assets"
                IOSSwitch {
                    checked: page.settings ? page.settings.showImagePreviews : false
                    onToggled: page.settings.showImagePreviews = checked
                }
            }
            Divider {}
            SettingRow {
                width: parent.width
                title: "Fetch Website Metadata for URLs"
                subtitle: "Downloads page title and OpenGraph thumbnail previews for links copied to the deck"
                IOSSwitch {
                    checked: page.settings ? page.settings.fetchWebsiteMetadata : false
                    onToggled: page.settings.fetchWebsiteMetadata = checked
                }
            }
            Divider {}
            SettingRow {
                width: parent.width
                title: "Share Anonymous Usage Analytics"
                subtitle: "Sends anonymous event counts (app launches, action types) to " + (page.viewModel ? page.viewModel.analyticsHost : "") + ". Clipboard content is never sent."
                IOSSwitch {
                    checked: page.settings ? page.settings.sendAnonymousAnalytics : false
                    onToggled: page.settings.sendAnonymousAnalytics = checked
                }
            }
        }
    }

    // What this desktop lets varnok do, and what varnok does instead where it lacks something.
    ThemeText {
        visible: desktopRows.count > 0
        leftPadding: 4
        text: page.viewModel ? "On This Desktop: " + page.viewModel.desktopSession : ""
        font.pixelSize: 11
        font.weight: Font.DemiBold
        color: DeckTheme.textSecondary
    }
    SettingsCard {
        visible: desktopRows.count > 0
        width: page.width
        padding: 0
        Column {
            width: parent.width
            Repeater {
                id: desktopRows
                model: page.viewModel ? page.viewModel.desktopFeatures : []
                Column {
                    required property var modelData
                    required property int index
                    width: parent.width
                    Rectangle {
                        visible: index > 0
                        width: parent.width
                        height: 1
                        color: DeckTheme.divider
                    }
                    SettingRow {
                        objectName: "desktopFeature"
                        width: parent.width
                        symbol: modelData.complete ? "checkmark.circle.fill" : "exclamationmark.triangle.fill"
                        accent: modelData.complete ? DeckTheme.appleGreen : DeckTheme.appleOrange
                        title: modelData.title
                        subtitle: modelData.detail
                    }
                }
            }
        }
    }

    Component {
        id: permissionBadge
        Rectangle {
            objectName: "permissionBadge"
            readonly property color tint: page.granted ? DeckTheme.appleGreen : DeckTheme.appleOrange
            width: badgeRow.implicitWidth + 12
            height: badgeRow.implicitHeight + 4
            radius: 4
            color: Qt.rgba(tint.r, tint.g, tint.b, 0.2)
            Row {
                id: badgeRow
                anchors.centerIn: parent
                spacing: 4
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: DeckTheme.symbol(page.granted ? "checkmark.circle.fill" : "exclamationmark.triangle.fill")
                    font.family: DeckTheme.symbolFont
                    font.pixelSize: 10
                    color: badgeRow.parent.tint
                }
                ThemeText {
                    objectName: "permissionBadgeText"
                    text: page.granted ? "Available" : "Unavailable"
                    font.pixelSize: 10
                    font.weight: Font.DemiBold
                    color: badgeRow.parent.tint
                }
            }
        }
    }
}
