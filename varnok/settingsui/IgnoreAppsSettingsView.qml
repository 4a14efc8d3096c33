import QtQuick
import QtQuick.Controls.Basic
import Varnok.Theme
import Varnok.Settings

// The Ignore Applications tab: applications whose copies are never recorded.
Column {
    id: page

    property SettingsWindowViewModel viewModel
    readonly property IgnoreAppsViewModel model: viewModel ? viewModel.ignoreApps : null

    spacing: 12
    Component.onCompleted: if (model) model.scan()

    Item {
        width: page.width
        height: Math.max(heading.implicitHeight, addButton.height)
        Column {
            id: heading
            anchors { left: parent.left; right: addButton.left; rightMargin: 12; verticalCenter: parent.verticalCenter }
            spacing: 2
            ThemeText {
                text: "Sensitive Applications"
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: DeckTheme.textPrimary
            }
            ThemeText {
                width: parent.width
                wrapMode: Text.WordWrap
                text: "Prevent varnok from recording copied data from selected sensitive apps"
                font.pixelSize: 11
                color: DeckTheme.textSecondary
            }
        }
        Rectangle {
            id: addButton
            objectName: "addAppButton"
            anchors { right: parent.right; verticalCenter: parent.verticalCenter }
            width: addRow.implicitWidth + 20
            height: addRow.implicitHeight + 10
            radius: 6
            color: DeckTheme.isLight ? Qt.rgba(0, 0, 0, 0.06) : Qt.rgba(1, 1, 1, 0.1)
            border.color: DeckTheme.divider
            Row {
                id: addRow
                anchors.centerIn: parent
                spacing: 4
                Text { anchors.verticalCenter: parent.verticalCenter; text: DeckTheme.symbol("plus"); font.family: DeckTheme.symbolFont; font.pixelSize: 11; color: DeckTheme.textSecondary }
                ThemeText { text: "Add App..."; font.pixelSize: 11; font.weight: Font.Medium; color: DeckTheme.textSecondary }
            }
            TapHandler { onTapped: page.model.addApp() }
        }
    }

    Rectangle {
        width: page.width
        // While the scan runs the list may be empty: the card keeps room for the line that says so.
        height: Math.max(page.model && page.model.scanned ? 0 : 44, Math.min(260, list.contentHeight + 2))
        radius: 12
        color: DeckTheme.settingsCard
        border.color: DeckTheme.settingsCardBorder
        clip: true
        Row {
            visible: !page.model || !page.model.scanned
            anchors.centerIn: parent
            spacing: 8
            Spinner {
                objectName: "scanSpinner"
                anchors.verticalCenter: parent.verticalCenter
                width: 14
                height: 14
            }
            ThemeText {
                anchors.verticalCenter: parent.verticalCenter
                text: "Scanning for sensitive applications..."
                font.pixelSize: 11
                color: DeckTheme.textTertiary
            }
        }
        ListView {
            id: list
            objectName: "ignoredAppsList"
            anchors { fill: parent; margins: 1 }
            interactive: contentHeight > height
            boundsBehavior: Flickable.StopAtBounds
            model: page.model ? page.model.apps : []
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
            delegate: Column {
                required property var modelData
                width: ListView.view.width
                Item {
                    width: parent.width
                    height: 44
                    Image {
                        id: icon
                        anchors { left: parent.left; leftMargin: 14; verticalCenter: parent.verticalCenter }
                        width: 28
                        height: 28
                        sourceSize: Qt.size(56, 56)
                        source: "image://appicon/" + encodeURIComponent(modelData.icon)
                    }
                    Column {
                        anchors { left: icon.right; leftMargin: 12; right: appSwitch.left; rightMargin: 12; verticalCenter: parent.verticalCenter }
                        spacing: 2
                        ThemeText {
                            objectName: "appName"
                            text: modelData.name
                            elide: Text.ElideRight
                            width: parent.width
                            font.pixelSize: 13
                            font.weight: Font.Medium
                            color: DeckTheme.textPrimary
                        }
                        Text {
                            text: modelData.bundleID
                            elide: Text.ElideRight
                            width: parent.width
                            font.family: DeckTheme.monospacedFont
                            font.pixelSize: 11
                            color: DeckTheme.textTertiary
                        }
                    }
                    IOSSwitch {
                        id: appSwitch
                        anchors { right: parent.right; rightMargin: 14; verticalCenter: parent.verticalCenter }
                        checked: modelData.ignored
                        onToggled: page.model.setIgnored(modelData.bundleID, checked)
                    }
                }
                Rectangle { width: parent.width; height: 1; color: DeckTheme.divider }
            }
        }
    }

    ThemeText {
        width: page.width
        wrapMode: Text.WordWrap
        text: "Ignored applications will never store copied clipboard items to disk or memory."
        font.pixelSize: 11
        color: DeckTheme.textTertiary
    }
}
