import QtQuick
import QtQuick.Controls.Basic
import Varnok.Drawer

// The strip across the top of the drawer: logo, search, filters, board chips, new board, settings.
Item {
    id: bar

    property DeckDrawerViewModel viewModel
    property TopControlBarViewModel model
    // The drawer's window, told where an open popover lies relative to `drawer`, the slab holding the bar.
    property QtObject panel
    property Item drawer
    readonly property alias searchField: field

    height: 44

    Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: DeckTheme.divider }

    Row {
        id: leftItems
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10

        AppLogoView { size: 28; cornerRadius: 7; anchors.verticalCenter: parent.verticalCenter }

        // Search capsule
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 190
            height: 32
            radius: 16
            color: DeckTheme.capsuleBackground
            border.color: field.activeFocus ? DeckTheme.appleBlue : DeckTheme.capsuleBorder
            Row {
                anchors { fill: parent; leftMargin: 10; rightMargin: 10 }
                spacing: 6
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: DeckTheme.symbol("magnifyingglass")
                    font.family: DeckTheme.symbolFont
                    font.pixelSize: 14
                    color: DeckTheme.textTertiary
                }
                TextField {
                    id: field
                    objectName: "searchField"
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 44
                    leftPadding: 0
                    rightPadding: 0
                    placeholderText: "Search varnok..."
                    placeholderTextColor: DeckTheme.textTertiary
                    color: DeckTheme.isLight ? "black" : "white"
                    font.family: DeckTheme.interfaceFont
                    font.pixelSize: 12
                    background: null
                    text: bar.viewModel ? bar.viewModel.searchText : ""
                    onTextEdited: if (bar.viewModel) bar.viewModel.searchText = text
                    Keys.onReturnPressed: if (bar.viewModel) bar.viewModel.pasteSelected(false)
                    Keys.onDownPressed: bar.forceActiveFocus()
                    Keys.onTabPressed: bar.forceActiveFocus()
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: DeckTheme.symbol("xmark.circle.fill")
                    font.family: DeckTheme.symbolFont
                    font.pixelSize: 13
                    color: DeckTheme.textTertiary
                    opacity: field.text.length > 0 ? 1 : 0
                    TapHandler { enabled: field.text.length > 0; onTapped: bar.viewModel.clearSearch() }
                }
            }
        }

        // Filter menu
        Rectangle {
            id: filterButton
            objectName: "filterButton"
            anchors.verticalCenter: parent.verticalCenter
            width: filterRow.implicitWidth + 18
            height: filterRow.implicitHeight + 10
            radius: height / 2
            color: "transparent"
            readonly property color tone: bar.model && bar.model.hasActiveFilter ? DeckTheme.appleBlue : DeckTheme.textSecondary
            Row {
                id: filterRow
                anchors.centerIn: parent
                spacing: 4
                Text {
                    text: DeckTheme.symbol("line.3.horizontal.decrease.circle.fill")
                    font.family: DeckTheme.symbolFont
                    font.pixelSize: 13
                    color: filterButton.tone
                }
                Text {
                    objectName: "filterLabel"
                    text: bar.model ? bar.model.filterLabel : "Filters"
                    font.family: DeckTheme.interfaceFont
                    font.pixelSize: 11
                    font.weight: Font.Medium
                    color: filterButton.tone
                }
            }
            TapHandler { onTapped: filterMenu.popup(filterButton, 0, filterButton.height) }
            Menu {
                id: filterMenu
                Menu {
                    title: bar.model ? bar.model.typeMenuTitle : ""
                    MenuItem { text: "Any"; onTriggered: bar.model.selectKind(-1) }
                    Repeater {
                        model: bar.model ? bar.model.kindNames : []
                        MenuItem { required property int index; required property string modelData; text: modelData; onTriggered: bar.model.selectKind(index) }
                    }
                }
                Menu {
                    id: appMenu
                    title: bar.model ? bar.model.appMenuTitle : ""
                    enabled: bar.model && bar.model.sourceApps.length > 0
                    MenuItem { text: "All"; onTriggered: bar.model.selectSourceApp("") }
                    Repeater {
                        model: bar.model ? bar.model.sourceApps : []
                        MenuItem { required property string modelData; text: modelData; onTriggered: bar.model.selectSourceApp(modelData) }
                    }
                }
                Menu {
                    title: bar.model ? bar.model.dateMenuTitle : ""
                    Repeater {
                        model: bar.model ? bar.model.dateFilters : []
                        MenuItem { required property int index; required property string modelData; text: modelData; onTriggered: bar.model.selectDateFilter(index) }
                    }
                }
                MenuSeparator { visible: bar.model && bar.model.hasActiveFilter; height: visible ? implicitHeight : 0 }
                MenuItem {
                    text: "Reset All Filters"
                    visible: bar.model && bar.model.hasActiveFilter
                    height: visible ? implicitHeight : 0
                    onTriggered: bar.model.resetFilters()
                }
            }
        }

        Rectangle { anchors.verticalCenter: parent.verticalCenter; width: 1; height: 16; color: DeckTheme.divider }

        // Board chips
        Row {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            Repeater {
                model: bar.model ? bar.model.chips : []
                Rectangle {
                    id: chip
                    required property var modelData
                    objectName: "chip-" + modelData.kind
                    width: chipRow.implicitWidth + 20
                    height: chipRow.implicitHeight + 8
                    radius: height / 2
                    color: modelData.active ? DeckTheme.appleBlue : DeckTheme.capsuleBackground
                    border.width: modelData.active ? 0 : 1
                    border.color: DeckTheme.capsuleBorder
                    Row {
                        id: chipRow
                        anchors.centerIn: parent
                        spacing: 4
                        Text {
                            text: chip.modelData.label
                            font.family: DeckTheme.interfaceFont
                            font.pixelSize: 12
                            font.weight: Font.Medium
                            color: chip.modelData.active ? "white" : DeckTheme.textSecondary
                        }
                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            width: countText.implicitWidth + 10
                            height: countText.implicitHeight + 2
                            radius: height / 2
                            color: chip.modelData.active ? Qt.rgba(1, 1, 1, 0.25) : DeckTheme.capsuleBorder
                            Text {
                                id: countText
                                objectName: "chipCount"
                                anchors.centerIn: parent
                                text: chip.modelData.count
                                font.family: DeckTheme.interfaceFont
                                font.pixelSize: 10
                                font.weight: Font.DemiBold
                                color: chip.modelData.active ? "white" : DeckTheme.textSecondary
                            }
                        }
                    }
                    TapHandler { acceptedButtons: Qt.LeftButton; onTapped: bar.model.pressChip(chip.modelData.kind, chip.modelData.id) }
                    TapHandler {
                        acceptedButtons: Qt.RightButton
                        enabled: chip.modelData.kind === "board"
                        onTapped: boardMenu.popup()
                    }
                    Menu {
                        id: boardMenu
                        MenuItem { text: "Delete Board"; onTriggered: bar.model.deleteBoard(chip.modelData.id) }
                    }
                }
            }

            // New board
            Rectangle {
                id: newBoardButton
                objectName: "newBoardButton"
                width: newRow.implicitWidth + 20
                height: newRow.implicitHeight + 8
                radius: height / 2
                color: DeckTheme.capsuleBackground
                border.color: DeckTheme.capsuleBorder
                Row {
                    id: newRow
                    anchors.centerIn: parent
                    spacing: 4
                    Text { text: DeckTheme.symbol("plus"); font.family: DeckTheme.symbolFont; font.pixelSize: 12; color: DeckTheme.textSecondary; anchors.verticalCenter: parent.verticalCenter }
                    Text { text: "New Board"; font.family: DeckTheme.interfaceFont; font.pixelSize: 11; font.weight: Font.Medium; color: DeckTheme.textSecondary }
                }
                TapHandler { onTapped: bar.model.showingNewBoardSheet = true }
                // Opens upwards: the drawer sits at the bottom of the screen. The window first grows to hold
                // it, then it shows, so that it is never squeezed into the drawer's height.
                NewBoardPopover {
                    id: newBoardPopover
                    readonly property bool wanted: bar.model ? bar.model.showingNewBoardSheet : false
                    model: bar.model
                    y: -(implicitHeight + 6)
                    visible: wanted && (!bar.panel || !bar.drawer
                                        || bar.panel.roomAbove > 0 && bar.Window.height >= bar.panel.roomAbove + bar.drawer.height)
                    function reportArea() {
                        if (!bar.panel || !bar.drawer)
                            return
                        if (!wanted) {
                            bar.panel.setPopoverArea(Qt.rect(0, 0, 0, 0))
                            return
                        }
                        const at = newBoardButton.mapToItem(bar.drawer, 0, -(implicitHeight + 6))
                        bar.panel.setPopoverArea(Qt.rect(at.x, at.y, implicitWidth, implicitHeight))
                    }
                    onWantedChanged: reportArea()
                    onImplicitHeightChanged: if (wanted) reportArea()
                    onClosed: if (bar.model) bar.model.showingNewBoardSheet = false
                }
            }
        }
    }

    // Settings button
    Rectangle {
        objectName: "settingsButton"
        anchors { right: parent.right; verticalCenter: parent.verticalCenter }
        width: 32
        height: 32
        radius: 16
        color: DeckTheme.capsuleBackground
        border.color: DeckTheme.capsuleBorder
        Text {
            anchors.centerIn: parent
            text: DeckTheme.symbol("gearshape")
            font.family: DeckTheme.symbolFont
            font.pixelSize: 16
            color: DeckTheme.textSecondary
        }
        Rectangle {
            objectName: "updateDot"
            visible: bar.model && bar.model.updateAvailable
            x: parent.width - width - 2
            y: 2
            width: 8
            height: 8
            radius: 4
            color: DeckTheme.appleBlue
        }
        TapHandler { onTapped: bar.viewModel.openSettings() }
    }
}
