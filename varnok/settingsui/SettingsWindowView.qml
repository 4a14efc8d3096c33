import QtQuick
import QtQuick.Controls.Basic
import Varnok.Theme
import Varnok.Settings

// The settings window's content: the sidebar of six tabs and, beside it, the active tab's title, its page
// in a scroll area and a footer hint.
Rectangle {
    id: root

    property SettingsWindowViewModel viewModel
    readonly property string activeTab: viewModel ? viewModel.activeTab : "General"

    signal closeRequested()

    implicitWidth: 730
    implicitHeight: 535
    // No desktop blur behind the window: the material is laid on an opaque base of the theme.
    color: DeckTheme.isLight ? "#ECECEE" : "#121214"

    VisualEffectView {
        anchors.fill: parent
        tint: DeckTheme.settingsBackground
    }

    Rectangle {
        id: sidebar
        objectName: "settingsSidebar"
        width: 204
        anchors { top: parent.top; bottom: parent.bottom; left: parent.left }
        color: DeckTheme.settingsSidebar

        // Drags the window; a double click zooms it. The window manager takes the move over once the
        // pointer has moved, so that the second press of a double click still arrives here.
        MouseArea {
            id: dragStrip
            objectName: "dragStrip"
            property point pressedAt
            property bool moving: false
            width: parent.width
            height: 52
            onPressed: mouse => { pressedAt = Qt.point(mouse.x, mouse.y); moving = false }
            onPositionChanged: mouse => {
                if (pressed && !moving && Math.abs(mouse.x - pressedAt.x) + Math.abs(mouse.y - pressedAt.y) > 3) {
                    moving = true
                    if (root.viewModel) root.viewModel.startWindowMove()
                }
            }
            onDoubleClicked: if (root.viewModel) root.viewModel.toggleZoom()
        }

        Column {
            anchors { top: dragStrip.bottom; left: parent.left; right: parent.right; leftMargin: 8; rightMargin: 8 }
            spacing: 2
            Repeater {
                model: root.viewModel ? root.viewModel.tabs : []
                Rectangle {
                    id: tabButton
                    required property var modelData
                    readonly property bool active: root.activeTab === modelData.id
                    objectName: "tab-" + modelData.id
                    width: parent.width
                    height: tabRow.implicitHeight + 12
                    radius: 8
                    color: active ? DeckTheme.appleBlue : "transparent"
                    Row {
                        id: tabRow
                        anchors { left: parent.left; leftMargin: 10; verticalCenter: parent.verticalCenter }
                        spacing: 8
                        Rectangle {
                            width: 20
                            height: 20
                            radius: 6
                            anchors.verticalCenter: parent.verticalCenter
                            color: tabButton.active ? Qt.rgba(1, 1, 1, 0.22)
                                                    : (DeckTheme.isLight ? Qt.rgba(0, 0, 0, 0.06) : Qt.rgba(1, 1, 1, 0.1))
                            Text {
                                anchors.centerIn: parent
                                text: DeckTheme.symbol(tabButton.modelData.icon)
                                font.family: DeckTheme.symbolFont
                                font.pixelSize: 13
                                color: tabButton.active ? "white" : DeckTheme.textSecondary
                            }
                        }
                        ThemeText {
                            anchors.verticalCenter: parent.verticalCenter
                            text: tabButton.modelData.title
                            font.pixelSize: 13
                            font.weight: Font.Medium
                            color: tabButton.active ? "white" : DeckTheme.textSecondary
                        }
                    }
                    Rectangle {
                        objectName: "updateTabDot"
                        visible: tabButton.modelData.id === "Updates" && root.viewModel && root.viewModel.updateAvailable
                        anchors { right: parent.right; rightMargin: 10; verticalCenter: parent.verticalCenter }
                        width: 7
                        height: 7
                        radius: 3.5
                        color: tabButton.active ? "white" : DeckTheme.appleBlue
                    }
                    TapHandler { onTapped: root.viewModel.activeTab = tabButton.modelData.id }
                }
            }
        }

        // Footer: logo, name and version.
        Item {
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom; leftMargin: 12; rightMargin: 12 }
            height: 44
            Rectangle { width: parent.width; height: 1; color: DeckTheme.divider }
            Row {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 10
                AppLogoView { size: 24; cornerRadius: 6; anchors.verticalCenter: parent.verticalCenter }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 1
                    ThemeText {
                        text: "varnok"
                        font.pixelSize: 12
                        font.weight: Font.DemiBold
                        color: DeckTheme.textPrimary
                    }
                    ThemeText {
                        objectName: "versionLabel"
                        text: "Version " + (root.viewModel ? root.viewModel.currentVersion : "")
                        font.pixelSize: 10
                        font.weight: Font.Medium
                        color: DeckTheme.textTertiary
                    }
                }
            }
        }

        Rectangle {
            width: 1
            anchors { top: parent.top; bottom: parent.bottom; right: parent.right }
            color: DeckTheme.divider
        }
    }

    Item {
        id: content
        anchors { top: parent.top; bottom: parent.bottom; left: sidebar.right; right: parent.right }

        // Header: the tab's title; on Statistics the local-analytics status.
        Item {
            id: header
            width: parent.width
            height: 52
            ThemeText {
                objectName: "tabTitle"
                anchors { left: parent.left; leftMargin: 24; verticalCenter: parent.verticalCenter }
                text: root.activeTab
                font.pixelSize: 15
                font.weight: Font.DemiBold
                color: DeckTheme.textPrimary
            }
            Row {
                visible: root.activeTab === "Statistics"
                anchors { right: parent.right; rightMargin: 24; verticalCenter: parent.verticalCenter }
                spacing: 5
                Rectangle { width: 6; height: 6; radius: 3; color: DeckTheme.appleGreen; anchors.verticalCenter: parent.verticalCenter }
                ThemeText {
                    text: "Updated Just Now • Local Analytics"
                    font.pixelSize: 11
                    color: DeckTheme.textTertiary
                }
            }
            Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: DeckTheme.divider }
        }

        ScrollView {
            id: scroller
            objectName: "settingsPage"
            anchors { top: header.bottom; bottom: footer.top; left: parent.left; right: parent.right }
            ScrollBar.vertical.policy: ScrollBar.AsNeeded
            contentWidth: availableWidth
            clip: true

            // Only the active page exists: switching tabs replaces it.
            Loader {
                id: pageLoader
                x: 20
                y: 20
                width: scroller.availableWidth - 40
                sourceComponent: {
                    switch (root.activeTab) {
                    case "General": return generalPage
                    case "Updates": return updatesPage
                    case "Privacy": return privacyPage
                    case "Ignore Applications": return ignorePage
                    case "Shortcuts": return shortcutsPage
                    default: return statisticsPage
                    }
                }
            }
            // The scroll area's content: the page with 20 points of padding.
            contentHeight: pageLoader.height + 40
        }

        // Footer: "Press Esc to close".
        Rectangle {
            id: footer
            anchors.bottom: parent.bottom
            width: parent.width
            height: 44
            color: DeckTheme.isLight ? Qt.rgba(0, 0, 0, 0.03) : Qt.rgba(0, 0, 0, 0.15)
            Rectangle { width: parent.width; height: 1; color: DeckTheme.divider }
            Row {
                anchors { right: parent.right; rightMargin: 20; verticalCenter: parent.verticalCenter }
                spacing: 4
                ThemeText { text: "Press"; font.pixelSize: 11; color: DeckTheme.textTertiary; anchors.verticalCenter: parent.verticalCenter }
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: escLabel.implicitWidth + 10
                    height: escLabel.implicitHeight + 2
                    radius: 3
                    color: DeckTheme.isLight ? Qt.rgba(0, 0, 0, 0.06) : Qt.rgba(1, 1, 1, 0.1)
                    border.color: DeckTheme.divider
                    Text { id: escLabel; anchors.centerIn: parent; text: "Esc"; font.family: DeckTheme.monospacedFont; font.pixelSize: 10; color: DeckTheme.textSecondary }
                }
                ThemeText { text: "to close"; font.pixelSize: 11; color: DeckTheme.textTertiary; anchors.verticalCenter: parent.verticalCenter }
            }
        }
    }

    Component {
        id: shortcutsPage
        ShortcutsSettingsView { recorder: root.viewModel ? root.viewModel.shortcuts : null }
    }
    Component {
        id: generalPage
        GeneralSettingsView { viewModel: root.viewModel; switchTheme: root.switchTheme }
    }

    // A change of theme eases over 0.18 s: a picture of the window in the old colours fades out above the
    // window drawn in the new ones.
    function switchTheme(light) {
        if (!viewModel)
            return
        const applied = root.grabToImage(result => {
            themeFade.source = result.url
            themeFade.opacity = 1
            viewModel.lightTheme = light
            fadeOut.restart()
        })
        if (!applied)
            viewModel.lightTheme = light
    }
    Image {
        id: themeFade
        objectName: "themeFade"
        anchors.fill: parent
        opacity: 0
        visible: opacity > 0
        cache: false
        NumberAnimation on opacity {
            id: fadeOut
            running: false
            to: 0
            duration: 180
            easing.type: Easing.InOutQuad
        }
    }
    Component {
        id: updatesPage
        UpdatesSettingsView { viewModel: root.viewModel }
    }
    Component {
        id: privacyPage
        PrivacySettingsView { viewModel: root.viewModel }
    }
    Component {
        id: ignorePage
        IgnoreAppsSettingsView { viewModel: root.viewModel }
    }
    Component {
        id: statisticsPage
        StatisticsSettingsView { viewModel: root.viewModel }
    }
}
