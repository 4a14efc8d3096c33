import QtQuick
import Varnok.Theme
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Varnok.Drawer

// The drawer's content: a rounded translucent slab with the search bar above the row of cards.
Item {
    id: root

    property QtObject panel
    property DeckDrawerViewModel viewModel
    property TopControlBarViewModel barModel
    readonly property real slide: panel ? panel.slide : 0
    // What the panel's window needs to reach: the search field, and the layer in which open popovers and
    // menus live (a focus inside it belongs to a popover).
    readonly property Item searchField: topBar.searchField
    readonly property Item popupLayer: T.Overlay.overlay

    Item {
        id: slab
        objectName: "drawerSlab"
        width: parent.width
        height: 340
        // At the bottom of the window, which grows upwards while a tall popover is open.
        y: root.height - height + root.slide * height

        Rectangle {
            anchors.fill: parent
            radius: 24
            color: DeckTheme.isLight ? "#E4E4E8" : "#101012"
        }
        VisualEffectView {
            anchors.fill: parent
            radius: 24
            tint: DeckTheme.drawerBackground
            border.width: 1
            border.color: DeckTheme.drawerBorder
        }
        // The specular rim: a light line along the top edge and corners that fades out downwards. It is
        // drawn over the top band only, where it can be seen; the whole slab would cost a slab-sized image.
        Canvas {
            id: rim
            x: 1
            y: 1
            width: parent.width - 2
            height: 72
            readonly property real strength: DeckTheme.isLight ? 0.6 : 0.2
            onStrengthChanged: requestPaint()
            onWidthChanged: requestPaint()
            onHeightChanged: requestPaint()
            onPaint: {
                const ctx = getContext("2d")
                ctx.reset()
                const gradient = ctx.createLinearGradient(0, 0, 0, height)
                gradient.addColorStop(0, Qt.rgba(1, 1, 1, strength))
                gradient.addColorStop(1, Qt.rgba(1, 1, 1, 0))
                ctx.strokeStyle = gradient
                ctx.lineWidth = 1
                const r = 23
                const w = width - 1
                const h = height
                ctx.beginPath()
                ctx.moveTo(0.5, h)
                ctx.lineTo(0.5, r + 0.5)
                ctx.arcTo(0.5, 0.5, r + 0.5, 0.5, r)
                ctx.lineTo(w - r + 0.5, 0.5)
                ctx.arcTo(w + 0.5, 0.5, w + 0.5, r + 0.5, r)
                ctx.lineTo(w + 0.5, h)
                ctx.stroke()
            }
        }

        Column {
            // 8 points of padding, with the 7 left over by the bar (44) and the row (265) shared out.
            anchors { fill: parent; leftMargin: 16; rightMargin: 16; topMargin: 11; bottomMargin: 12 }
            spacing: 8

            TopControlBarView {
                id: topBar
                width: parent.width
                viewModel: root.viewModel
                model: root.barModel
                panel: root.panel
                drawer: slab
            }

            // Content area: cards scrolled off either side end at the drawer's padding.
            Item {
                width: parent.width
                height: 265
                clip: true

                // Takes the focus back from the search field; the panel maps the keys that reach it.
                Item { id: keyCatcher; objectName: "keyCatcher"; focus: true }

                ListView {
                    id: row
                    objectName: "cardRow"
                    anchors { fill: parent; leftMargin: 2; rightMargin: 2; topMargin: 4; bottomMargin: 4 }
                    visible: root.viewModel && root.viewModel.contentState === DeckDrawerViewModel.Cards
                    orientation: ListView.Horizontal
                    spacing: 14
                    reuseItems: true
                    cacheBuffer: 600
                    boundsBehavior: Flickable.StopAtBounds
                    // Set by showCards() at each new view model.
                    delegate: DeckCardView {
                        viewModel: root.viewModel
                        isSelected: root.viewModel && index === root.viewModel.selectedIndex
                        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                    }
                    // Glides to centre the card (the place comes from the view's own positioning, undone at once).
                    function scrollTo(index) {
                        scrollAnimation.stop()
                        const from = contentX
                        positionViewAtIndex(index, ListView.Center)
                        const to = contentX
                        contentX = from
                        if (from !== to) {
                            scrollAnimation.to = to
                            scrollAnimation.start()
                        }
                    }
                    NumberAnimation {
                        id: scrollAnimation
                        target: row
                        property: "contentX"
                        duration: 250
                        easing.type: Easing.InOutQuad
                    }
                    Connections {
                        target: root.viewModel
                        function onScrollToSelectedRequested(index) { row.scrollTo(index) }
                        function onFilterIdentityChanged() { scrollAnimation.stop(); row.positionViewAtBeginning() }
                    }
                }

                // A vertical wheel (and a trackpad) moves the row sideways; clicks and hovers pass through.
                MouseArea {
                    anchors.fill: row
                    enabled: row.visible
                    acceptedButtons: Qt.NoButton
                    onWheel: (wheel) => {
                        const precise = wheel.pixelDelta.x !== 0 || wheel.pixelDelta.y !== 0
                        const delta = precise ? wheel.pixelDelta : Qt.point(wheel.angleDelta.x / 8, wheel.angleDelta.y / 8)
                        const offset = root.viewModel ? root.viewModel.wheelScrolledOffset(row.contentX - row.originX, delta.x, delta.y, precise,
                                                                                          row.contentWidth, row.width)
                                                       : undefined
                        if (offset === undefined) {
                            wheel.accepted = false
                            return
                        }
                        scrollAnimation.stop()
                        row.contentX = row.originX + offset
                    }
                }

                Column {
                    objectName: "noResults"
                    visible: root.viewModel && root.viewModel.contentState === DeckDrawerViewModel.NoResults
                    anchors.centerIn: parent
                    spacing: 8
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: DeckTheme.symbol("magnifyingglass")
                        font.family: DeckTheme.symbolFont
                        font.pixelSize: 30
                        color: DeckTheme.textTertiary
                    }
                    ThemeText {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "No matching clips for \"" + (root.viewModel ? root.viewModel.searchText : "") + "\""
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                        color: DeckTheme.textPrimary
                    }
                    ThemeText {
                        objectName: "noResultsHint"
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: root.viewModel && root.viewModel.historyLoading
                              ? "Older clips are still loading and may match."
                              : "Check your search terms or try resetting active filters."
                        font.pixelSize: 11
                        color: DeckTheme.textSecondary
                    }
                    Rectangle {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: clearLabel.implicitWidth + 24
                        height: clearLabel.implicitHeight + 10
                        radius: height / 2
                        color: Qt.rgba(10 / 255, 132 / 255, 1, 0.12)
                        ThemeText {
                            id: clearLabel
                            anchors.centerIn: parent
                            text: "Clear Search"
                            font.pixelSize: 11
                            font.weight: Font.Medium
                            color: DeckTheme.appleBlue
                        }
                        TapHandler { onTapped: root.viewModel.clearSearch() }
                    }
                }

                Column {
                    objectName: "emptyBoard"
                    visible: root.viewModel && root.viewModel.contentState === DeckDrawerViewModel.EmptyBoard
                    anchors.centerIn: parent
                    spacing: 10
                    EmojiText {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: root.viewModel ? root.viewModel.activeBoardEmoji : ""
                        font.pixelSize: 38
                    }
                    ThemeText {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: (root.viewModel ? root.viewModel.activeBoardTitle : "") + " is Empty"
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                        color: DeckTheme.textPrimary
                    }
                    ThemeText {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "Right-click any card in your deck to move it here, or create a clip directly."
                        font.pixelSize: 11
                        color: DeckTheme.textSecondary
                    }
                    Rectangle {
                        id: addItemButton
                        objectName: "addItemButton"
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: addItemRow.implicitWidth + 28
                        height: addItemRow.implicitHeight + 14
                        radius: height / 2
                        color: DeckTheme.appleBlue
                        Row {
                            id: addItemRow
                            anchors.centerIn: parent
                            spacing: 5
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: DeckTheme.symbol("plus.circle.fill")
                                font.family: DeckTheme.symbolFont
                                font.pixelSize: 13
                                color: "white"
                            }
                            ThemeText {
                                text: "Add Item to " + (root.viewModel ? root.viewModel.activeBoardTitle : "")
                                font.pixelSize: 12
                                font.weight: Font.DemiBold
                                color: "white"
                            }
                        }
                        TapHandler { onTapped: root.viewModel.showingAddCardToBoard = true }
                        BoardEditorPopover {
                            viewModel: root.viewModel
                            x: (addItemButton.width - width) / 2
                            y: -(implicitHeight + 6)
                            visible: root.viewModel ? root.viewModel.showingAddCardToBoard : false
                            onClosed: if (root.viewModel) root.viewModel.cancelAddToBoard()
                        }
                    }
                }

                Column {
                    objectName: "emptyDeck"
                    visible: root.viewModel && root.viewModel.contentState === DeckDrawerViewModel.EmptyDeck
                    anchors.centerIn: parent
                    spacing: 12
                    AppLogoView { size: 48; cornerRadius: 12; opacity: 0.85; anchors.horizontalCenter: parent.horizontalCenter }
                    ThemeText {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "Deck is Empty"
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                        color: DeckTheme.textPrimary
                    }
                    ThemeText {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "Copy text, code, colors, images, or files anywhere to fill your deck."
                        font.pixelSize: 11
                        color: DeckTheme.textSecondary
                    }
                }
            }
        }
    }

    // WORKAROUND: Qt 6.4's views keep a pooled delegate bound to the model it was made for and hand it out
    // again for a new model, where it draws the clips of an earlier showing. Each showing brings a new model
    // of cards, so the pool is emptied while the model is replaced.
    function showCards() {
        row.reuseItems = false
        row.model = root.viewModel ? root.viewModel.cards : null
        row.reuseItems = true
    }
    Component.onCompleted: showCards()
    // Each showing starts at the first card with the keys going to the drawer.
    onViewModelChanged: {
        showCards()
        scrollAnimation.stop()
        row.positionViewAtBeginning()
        keyCatcher.forceActiveFocus()
    }
    // The search field hands the keys back to the drawer.
    Connections {
        target: topBar
        function onActiveFocusChanged() { if (topBar.activeFocus) keyCatcher.forceActiveFocus() }
    }
}
