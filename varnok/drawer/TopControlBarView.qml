import QtQuick
import Varnok.Theme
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
                    onTextChanged: if (bar.viewModel && bar.viewModel.searchText !== text) bar.viewModel.searchText = text
                    // Middle-button paste of the primary selection, read away from the interface.
                    MouseArea {
                        anchors.fill: parent
                        acceptedButtons: Qt.MiddleButton
                        enabled: TextFields.readsSelection()
                        onClicked: (mouse) => TextFields.pasteSelection(field, field.positionAt(mouse.x, mouse.y))
                    }
                    Keys.onReturnPressed: if (bar.viewModel) bar.viewModel.pasteSelected(false)
                    Keys.onPressed: (event) => {
                        if (event.matches(StandardKey.Paste) && TextFields.paste(field)) {
                            event.accepted = true
                            if (bar.viewModel) bar.viewModel.searchText = text
                        }
                    }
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
            readonly property bool active: bar.model ? bar.model.hasActiveFilter : false
            width: filterRow.implicitWidth + 18
            height: filterRow.implicitHeight + 10
            radius: height / 2
            color: active ? Qt.rgba(DeckTheme.appleBlue.r, DeckTheme.appleBlue.g, DeckTheme.appleBlue.b, 0.15)
                          : DeckTheme.capsuleBackground
            border.color: active ? DeckTheme.appleBlue : DeckTheme.capsuleBorder
            readonly property color tone: active ? DeckTheme.appleBlue : DeckTheme.textSecondary
            Row {
                id: filterRow
                anchors.centerIn: parent
                spacing: 4
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: DeckTheme.symbol(filterButton.active ? "line.3.horizontal.decrease.circle.fill"
                                                               : "line.3.horizontal.decrease.circle")
                    font.family: DeckTheme.symbolFont
                    font.pixelSize: 13
                    color: filterButton.tone
                }
                ThemeText {
                    objectName: "filterLabel"
                    text: bar.model ? bar.model.filterLabel : "Filters"
                    font.pixelSize: 11
                    font.weight: Font.Medium
                    color: filterButton.tone
                }
            }
            TapHandler { onTapped: filterMenu.popup(filterButton, 0, filterButton.height) }
            DeckMenu {
                id: filterMenu
                modal: true
                // The application submenu is there only when some clip names its application.
                onAboutToShow: {
                    const wanted = bar.model && bar.model.sourceApps.length > 0
                    const present = filterMenu.menuAt(1) === appMenu
                    if (wanted && !present)
                        filterMenu.insertMenu(1, appMenu)
                    else if (!wanted && present)
                        filterMenu.takeMenu(1)
                }
                DeckMenu {
                    title: bar.model ? bar.model.typeMenuTitle : ""
                    DeckMenuItem { text: "Any"; onTriggered: bar.model.selectKind(-1) }
                    Repeater {
                        model: bar.model ? bar.model.kindNames : []
                        DeckMenuItem { required property int index; required property string modelData; text: modelData; onTriggered: bar.model.selectKind(index) }
                    }
                }
                DeckMenu {
                    id: appMenu
                    title: bar.model ? bar.model.appMenuTitle : ""
                    DeckMenuItem { text: "All"; onTriggered: bar.model.selectSourceApp("") }
                    Repeater {
                        model: bar.model ? bar.model.sourceApps : []
                        DeckMenuItem { required property string modelData; text: modelData; onTriggered: bar.model.selectSourceApp(modelData) }
                    }
                }
                DeckMenu {
                    title: bar.model ? bar.model.dateMenuTitle : ""
                    Repeater {
                        model: bar.model ? bar.model.dateFilters : []
                        DeckMenuItem { required property int index; required property string modelData; text: modelData; onTriggered: bar.model.selectDateFilter(index) }
                    }
                }
                DeckMenuSeparator { visible: bar.model && bar.model.hasActiveFilter; height: visible ? implicitHeight : 0 }
                DeckMenuItem {
                    text: "Reset All Filters"
                    destructive: true
                    visible: bar.model && bar.model.hasActiveFilter
                    height: visible ? implicitHeight : 0
                    onTriggered: bar.model.resetFilters()
                }
            }
        }

        Rectangle { anchors.verticalCenter: parent.verticalCenter; width: 1; height: 16; color: DeckTheme.divider }

        // Board chips: they scroll sideways when there are more than fit before the new-board button.
        Flickable {
            id: chipScroller
            objectName: "chipScroller"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(0, Math.min(chips.implicitWidth, bar.width - x - newBoardButton.width - 6 - settingsButton.width - 10))
            height: 28
            contentWidth: chips.implicitWidth
            contentHeight: height
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            // A vertical wheel moves the chips sideways too.
            WheelHandler {
                orientation: Qt.Vertical
                property: "contentX"
                target: null
                onWheel: (event) => {
                    const step = event.pixelDelta.y !== 0 ? event.pixelDelta.y : event.angleDelta.y / 2
                    chipScroller.contentX = Math.max(0, Math.min(chipScroller.contentWidth - chipScroller.width,
                                                                 chipScroller.contentX - step))
                }
            }
            // There is more to the left or right: the edge fades into the bar and a chevron says so.
            readonly property bool moreLeft: contentX > 1
            readonly property bool moreRight: contentX + width < contentWidth - 1
            function scrollBy(step) {
                contentX = Math.max(0, Math.min(contentWidth - width, contentX + step))
            }
            // Over the chips, not scrolled with them.
            EdgeCue { objectName: "chipsMoreLeft"; parent: chipScroller; atLeft: true; visible: chipScroller.moreLeft }
            EdgeCue { objectName: "chipsMoreRight"; parent: chipScroller; atLeft: false; visible: chipScroller.moreRight }
            Row {
                id: chips
                height: parent.height
                spacing: 6
                Repeater {
                    model: bar.model ? bar.model.chips : []
                    Rectangle {
                        id: chip
                        required property var modelData
                        readonly property bool active: modelData.active
                        readonly property bool isBoard: modelData.kind === "board"
                        readonly property color boardColor: isBoard ? DeckTheme.hex(modelData.color) : DeckTheme.appleBlue
                        objectName: "chip-" + modelData.kind
                        anchors.verticalCenter: parent.verticalCenter
                        width: chipRow.implicitWidth + 20
                        height: chipRow.implicitHeight + 8
                        radius: height / 2
                        color: active ? DeckTheme.appleBlue : DeckTheme.capsuleBackground
                        border.width: active ? 0 : 1
                        border.color: DeckTheme.capsuleBorder
                        Row {
                            id: chipRow
                            anchors.centerIn: parent
                            spacing: 4
                            EmojiText {
                                anchors.verticalCenter: parent.verticalCenter
                                visible: text.length > 0
                                text: chip.modelData.emoji
                                font.pixelSize: 11
                            }
                            ThemeText {
                                objectName: "chipTitle"
                                anchors.verticalCenter: parent.verticalCenter
                                // A long board title is shortened; the whole of it is in the board's menu.
                                width: Math.min(implicitWidth, 160)
                                elide: Text.ElideRight
                                text: chip.modelData.title
                                font.pixelSize: 12
                                font.weight: Font.Medium
                                color: chip.active ? "white" : DeckTheme.textSecondary
                            }
                            Rectangle {
                                objectName: "chipBadge"
                                anchors.verticalCenter: parent.verticalCenter
                                width: countText.implicitWidth + 10
                                height: countText.implicitHeight + 2
                                radius: height / 2
                                color: chip.active ? Qt.rgba(1, 1, 1, 0.2)
                                     : chip.isBoard ? Qt.rgba(chip.boardColor.r, chip.boardColor.g, chip.boardColor.b, 0.2)
                                     : DeckTheme.isLight ? Qt.rgba(0, 0, 0, 0.06) : Qt.rgba(1, 1, 1, 0.1)
                                ThemeText {
                                    id: countText
                                    objectName: "chipCount"
                                    anchors.centerIn: parent
                                    text: chip.modelData.counting ? "…" : chip.modelData.count
                                    font.pixelSize: 10
                                    font.weight: Font.DemiBold
                                    color: chip.active ? "white" : chip.isBoard ? chip.boardColor : DeckTheme.textSecondary
                                }
                            }
                        }
                        TapHandler { acceptedButtons: Qt.LeftButton; onTapped: bar.model.pressChip(chip.modelData.kind, chip.modelData.id) }
                        TapHandler {
                            acceptedButtons: Qt.RightButton
                            enabled: chip.isBoard
                            onTapped: boardMenu.popup()
                        }
                        DeckMenu {
                            id: boardMenu
                            modal: true
                            DeckMenuItem { text: "Delete Board"; destructive: true; onTriggered: bar.model.deleteBoard(chip.modelData.id) }
                        }
                    }
                }
            }
        }

        // New board: a capsule with a dashed outline.
        Item {
            id: newBoardButton
            objectName: "newBoardButton"
            anchors.verticalCenter: parent.verticalCenter
            width: newRow.implicitWidth + 20
            height: newRow.implicitHeight + 8
            Rectangle {
                anchors.fill: parent
                radius: height / 2
                color: DeckTheme.capsuleBackground
            }
            Canvas {
                id: dashedOutline
                anchors.fill: parent
                readonly property color stroke: DeckTheme.capsuleBorder
                onStrokeChanged: requestPaint()
                onWidthChanged: requestPaint()
                onPaint: {
                    const ctx = getContext("2d")
                    ctx.reset()
                    const r = (height - 1) / 2
                    ctx.strokeStyle = stroke
                    ctx.lineWidth = 1
                    ctx.setLineDash([4, 3])
                    ctx.beginPath()
                    ctx.moveTo(0.5 + r, 0.5)
                    ctx.lineTo(width - 0.5 - r, 0.5)
                    ctx.arc(width - 0.5 - r, height / 2, r, -Math.PI / 2, Math.PI / 2, false)
                    ctx.lineTo(0.5 + r, height - 0.5)
                    ctx.arc(0.5 + r, height / 2, r, Math.PI / 2, 3 * Math.PI / 2, false)
                    ctx.closePath()
                    ctx.stroke()
                }
            }
            Row {
                id: newRow
                anchors.centerIn: parent
                spacing: 4
                Text { text: DeckTheme.symbol("plus"); font.family: DeckTheme.symbolFont; font.pixelSize: 12; color: DeckTheme.textSecondary; anchors.verticalCenter: parent.verticalCenter }
                ThemeText { text: "New Board"; font.pixelSize: 11; font.weight: Font.Medium; color: DeckTheme.textSecondary }
            }
            TapHandler { onTapped: bar.model.showingNewBoardSheet = true }
            // Opens upwards: the drawer sits at the bottom of the screen. The window first grows to hold
            // it, then it shows, so that it is never squeezed into the drawer's height.
            NewBoardPopover {
                id: newBoardPopover
                readonly property bool wanted: bar.model ? bar.model.showingNewBoardSheet : false
                model: bar.model
                // Above the button, moved left as far as it takes to stay inside the drawer: with many
                // boards the button sits near the right edge.
                readonly property real buttonX: {
                    newBoardButton.x; chipScroller.width; bar.width
                    return newBoardButton.mapToItem(bar, 0, 0).x
                }
                x: Math.max(8 - buttonX, Math.min(0, bar.width - 8 - buttonX - width))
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
                    const at = newBoardButton.mapToItem(bar.drawer, x, -(implicitHeight + 6))
                    bar.panel.setPopoverArea(Qt.rect(at.x, at.y, width, implicitHeight))
                }
                onWantedChanged: reportArea()
                onImplicitHeightChanged: if (wanted) reportArea()
                onXChanged: if (wanted) reportArea()
                onClosed: if (bar.model) bar.model.showingNewBoardSheet = false
            }
        }
    }

    // The sign at an edge of the chips that more of them lie beyond it: the row fades into the bar under a
    // chevron, which scrolls the row when clicked.
    component EdgeCue: Rectangle {
        id: cue
        property bool atLeft: true
        readonly property color base: Qt.rgba(DeckTheme.drawerBackground.r, DeckTheme.drawerBackground.g,
                                              DeckTheme.drawerBackground.b, 1)
        x: atLeft ? 0 : parent.width - width
        width: 30
        height: parent.height
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: cue.atLeft ? cue.base : Qt.rgba(cue.base.r, cue.base.g, cue.base.b, 0) }
            GradientStop { position: 0.55; color: cue.base }
            GradientStop { position: 1; color: cue.atLeft ? Qt.rgba(cue.base.r, cue.base.g, cue.base.b, 0) : cue.base }
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            x: cue.atLeft ? 0 : cue.width - width
            text: DeckTheme.symbol(cue.atLeft ? "chevron.left" : "chevron.right")
            font.family: DeckTheme.symbolFont
            font.pixelSize: 16
            color: DeckTheme.textSecondary
        }
        TapHandler { onTapped: cue.parent.scrollBy((cue.atLeft ? -0.8 : 0.8) * cue.parent.width) }
    }

    // Settings button
    Rectangle {
        id: settingsButton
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
