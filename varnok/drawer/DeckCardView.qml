import QtQuick
import Varnok.Theme
import QtQuick.Controls.Basic
import Varnok.Drawer

// One clip as a card: header with the source application and the age, a body by kind, and a footer with
// the summary line and the quick-paste key.
Item {
    id: card

    required property int index
    required property string kind
    required property string previewText
    required property string subtitle
    required property string sourceAppName
    required property string tint
    required property bool isPinned
    required property var urlTitle
    required property var urlDomain
    required property var createdAt
    required property string sourceAppBundleID
    required property var heroImage
    required property var thumbnail
    required property var payloadFilename
    required property var rawText

    property var viewModel
    property bool isSelected: false
    readonly property bool highlighted: isSelected || hover.hovered
    readonly property color tintColor: DeckTheme.hex(tint)

    width: 250
    height: 255

    HoverHandler { id: hover }
    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: card.openActionsMenu()
    }

    // The actions menu, built from the view model's entries each time it opens.
    function openActionsMenu() {
        if (!card.viewModel)
            return
        const menu = menuComponent.createObject(card.Window.contentItem, { modal: true })
        buildMenu(menu, card.viewModel.menuEntries(card.index))
        menu.closed.connect(() => menu.destroy())
        menu.popup()
    }
    function buildMenu(menu, entries) {
        for (const entry of entries) {
            if (entry.separator) {
                menu.addItem(separatorComponent.createObject(menu.contentItem))
            } else if (entry.submenu) {
                const sub = menuComponent.createObject(card.Window.contentItem, { title: entry.text })
                buildMenu(sub, entry.submenu)
                menu.addMenu(sub)
            } else {
                menu.addItem(itemComponent.createObject(menu.contentItem, { text: entry.text, entryAction: entry.action,
                                                               destructive: entry.destructive === true }))
            }
        }
    }
    Component { id: menuComponent; DeckMenu {} }
    Component { id: separatorComponent; DeckMenuSeparator {} }
    Component {
        id: itemComponent
        DeckMenuItem {
            property string entryAction
            onTriggered: card.viewModel.runMenuAction(card.index, entryAction)
        }
    }
    // A click pastes the card. An item, not a pointer handler: a menu's modal overlay keeps from it the
    // click that closes the menu. The buttons inside the card take their own clicks.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton
        onClicked: {
            card.viewModel.select(card.index)
            card.viewModel.pasteAt(card.index, false)
        }
    }

    Rectangle {
        id: frame
        objectName: "cardFrame"
        width: parent.width
        height: parent.height
        y: card.highlighted ? -4 : 0
        radius: 14
        color: DeckTheme.cardBackground
        border.width: card.highlighted ? 2 : 1
        border.color: card.highlighted ? DeckTheme.appleBlue : DeckTheme.cardBorder
        clip: true
        Behavior on y { NumberAnimation { duration: 160; easing.type: Easing.InOutQuad } }

        Column {
            anchors.fill: parent
            anchors.margins: frame.border.width

            // Header: its fill follows the card's rounded top corners (the lower half of a rounded
            // rectangle is cut off), since an item clips only to its bounding box.
            Item {
                width: parent.width
                height: 38
                clip: true
                Rectangle {
                    width: parent.width
                    height: parent.height + radius
                    radius: frame.radius - frame.border.width
                    color: Qt.rgba(card.tintColor.r, card.tintColor.g, card.tintColor.b, DeckTheme.isLight ? 0.12 : 0.2)
                }
                Row {
                    anchors { left: parent.left; leftMargin: 12; verticalCenter: parent.verticalCenter }
                    spacing: 6
                    Item {
                        width: 20
                        height: 20
                        anchors.verticalCenter: parent.verticalCenter
                        Image {
                            id: appIcon
                            anchors.fill: parent
                            source: card.viewModel ? card.viewModel.appIconSource(card.sourceAppBundleID) : ""
                            sourceSize: Qt.size(40, 40)
                            visible: status === Image.Ready
                        }
                        Text {
                            anchors.centerIn: parent
                            visible: appIcon.status !== Image.Ready
                            text: DeckTheme.symbol("app.fill")
                            font.family: DeckTheme.symbolFont
                            font.pixelSize: 20
                            color: card.tintColor
                        }
                    }
                    ThemeText {
                        text: card.sourceAppName
                        font.pixelSize: 12
                        font.bold: true
                        color: DeckTheme.textPrimary
                        elide: Text.ElideRight
                        width: 120
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
                Row {
                    anchors { right: parent.right; rightMargin: 12; verticalCenter: parent.verticalCenter }
                    spacing: 4
                    EmojiText { visible: card.isPinned; text: "📌"; font.pixelSize: 11; anchors.verticalCenter: parent.verticalCenter }
                    ThemeText {
                        objectName: "ageText"
                        text: card.viewModel ? card.viewModel.ageText(card.createdAt, card.viewModel.ageReference) : ""
                        font.pixelSize: 11
                        font.weight: Font.Medium
                        color: Qt.rgba(card.tintColor.r, card.tintColor.g, card.tintColor.b, DeckTheme.isLight ? 0.95 : 0.85)
                    }
                }
                Rectangle {
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: 1
                    color: Qt.rgba(card.tintColor.r, card.tintColor.g, card.tintColor.b, DeckTheme.isLight ? 0.2 : 0.3)
                }
            }

            // Body
            Rectangle {
                width: parent.width
                height: parent.height - 38 - 28
                color: DeckTheme.cardBodyBackground

                Loader {
                    anchors.fill: parent
                    sourceComponent: card.kind === "color" ? swatchBody
                                   : card.kind === "url" ? linkBody
                                   : card.kind === "image" ? imageBody
                                   : card.kind === "file" ? fileBody
                                   : codeBody
                }
            }

            // Footer, with the card's rounded bottom corners.
            Item {
                width: parent.width
                height: 28
                clip: true
                Rectangle {
                    y: -radius
                    width: parent.width
                    height: parent.height + radius
                    radius: frame.radius - frame.border.width
                    color: DeckTheme.cardFooterBackground
                }
                Rectangle { width: parent.width; height: 1; color: DeckTheme.divider }
                ThemeText {
                    anchors { left: parent.left; leftMargin: 12; verticalCenter: parent.verticalCenter }
                    text: card.subtitle
                    font.pixelSize: 11
                    font.weight: Font.Medium
                    color: DeckTheme.textSecondary
                }
                Rectangle {
                    objectName: "keyCap"
                    visible: card.index < 9
                    anchors { right: parent.right; rightMargin: 12; verticalCenter: parent.verticalCenter }
                    width: capText.implicitWidth + 10
                    height: capText.implicitHeight + 4
                    radius: 4
                    color: DeckTheme.capsuleBackground
                    border.color: DeckTheme.capsuleBorder
                    Text {
                        id: capText
                        anchors.centerIn: parent
                        text: card.viewModel ? card.viewModel.keyCapText(card.index) : ""
                        font.family: DeckTheme.monospacedFont
                        font.pixelSize: 10
                        font.weight: Font.DemiBold
                        color: DeckTheme.isLight ? DeckTheme.textPrimary : Qt.rgba(1, 1, 1, 0.9)
                    }
                }
            }
        }
    }

    Component {
        id: codeBody
        Flickable {
            clip: true
            // A press anywhere on the card is the card's: the body does not take it for a drag (the wheel
            // moves the row).
            interactive: false
            contentHeight: codeText.implicitHeight + 24
            boundsBehavior: Flickable.StopAtBounds
            Text {
                id: codeText
                objectName: "cardText"
                x: 12
                y: 12
                width: parent.width - 24
                text: card.viewModel ? card.viewModel.highlighted(card.previewText, DeckTheme.isLight) : ""
                textFormat: Text.RichText
                // The copied text as it is: no ligature draws "->" as an arrow, and every script is shaped.
                font.family: DeckTheme.copiedTextFont
                font.pixelSize: 12
                lineHeightMode: Text.FixedHeight
                lineHeight: 19
                wrapMode: Text.Wrap
            }
        }
    }

    Component {
        id: linkBody
        Column {
            padding: 10
            spacing: 8
            Item {
                width: parent.width - 20
                height: 80
                Image {
                    id: hero
                    anchors.fill: parent
                    // Cut to the box with rounded corners by the image provider (no renderer needed for it).
                    source: card.heroImage && width > 0 ? "image://varnok/rounded/cover/8/thumb/" + card.heroImage : ""
                    sourceSize: Qt.size(width, height)
                    asynchronous: true
                    visible: status === Image.Ready
                }
                Item {
                    anchors.fill: parent
                    visible: hero.status !== Image.Ready
                    // From the top left corner to the bottom right one: QML's own gradients run only
                    // across or down.
                    Canvas {
                        objectName: "linkFallbackGradient"
                        anchors.fill: parent
                        readonly property bool light: DeckTheme.isLight
                        onLightChanged: requestPaint()
                        onWidthChanged: requestPaint()
                        onHeightChanged: requestPaint()
                        onPaint: {
                            const ctx = getContext("2d")
                            ctx.reset()
                            const fill = ctx.createLinearGradient(0, 0, width, height)
                            fill.addColorStop(0, light ? "#E0E7FF" : "#0F172A")
                            fill.addColorStop(0.5, light ? "#E7E8FE" : "#1E1B4B")
                            fill.addColorStop(1, light ? "#EDE9FE" : "#1E293B")
                            ctx.fillStyle = fill
                            ctx.beginPath()
                            ctx.roundedRect(0, 0, width, height, 8, 8)
                            ctx.fill()
                        }
                    }
                    Row {
                        anchors.centerIn: parent
                        spacing: 6
                        Text {
                            text: DeckTheme.symbol("safari.fill")
                            font.family: DeckTheme.symbolFont
                            font.pixelSize: 16
                            color: DeckTheme.isLight ? DeckTheme.appleBlue : Qt.rgba(1, 1, 1, 0.85)
                        }
                        ThemeText {
                            text: card.urlDomain !== undefined ? card.urlDomain : "web"
                            font.pixelSize: 12
                            font.weight: Font.DemiBold
                            color: DeckTheme.isLight ? DeckTheme.appleBlue : Qt.rgba(1, 1, 1, 0.9)
                        }
                    }
                }
            }
            ThemeText {
                width: parent.width - 20
                text: card.urlTitle !== undefined ? card.urlTitle : card.previewText
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: DeckTheme.textPrimary
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            ThemeText {
                width: parent.width - 20
                text: card.urlDomain !== undefined ? card.urlDomain : "web"
                font.pixelSize: 11
                font.weight: Font.Medium
                color: DeckTheme.appleBlue
                elide: Text.ElideRight
            }
        }
    }

    Component {
        id: swatchBody
        Item {
            Column {
                anchors.centerIn: parent
                spacing: 10
                Rectangle {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 64
                    height: 64
                    radius: 32
                    color: DeckTheme.hex(card.previewText)
                    border.width: 2
                    border.color: DeckTheme.isLight ? Qt.rgba(0, 0, 0, 0.12) : Qt.rgba(1, 1, 1, 0.2)
                    Rectangle { x: 14; y: 12; width: 16; height: 16; radius: 8; color: Qt.rgba(1, 1, 1, 0.25) }
                }
                Column {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 2
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: card.previewText
                        font.family: DeckTheme.copiedTextFont
                        font.pixelSize: 13
                        font.bold: true
                        color: DeckTheme.textPrimary
                    }
                    ThemeText {
                        objectName: "rgbLine"
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: card.viewModel ? card.viewModel.rgbLine(card.previewText) : ""
                        font.pixelSize: 11
                        font.weight: Font.Medium
                        color: DeckTheme.textSecondary
                    }
                }
            }
        }
    }

    Component {
        id: imageBody
        Item {
            id: imageArea
            property bool revealed: false
            readonly property bool visibleImage: (card.viewModel && card.viewModel.showImagePreviews) || revealed
            Image {
                id: picture
                anchors { fill: parent; margins: 8 }
                visible: imageArea.visibleImage && status === Image.Ready
                source: imageArea.visibleImage && width > 0
                        ? "image://varnok/rounded/fit/8/image/" + (card.thumbnail || "") + "/" + (card.payloadFilename || "") : ""
                sourceSize: Qt.size(width, height)
                fillMode: Image.PreserveAspectFit
                // Decoded on the image thread: the card is drawn at once, its picture a moment later.
                asynchronous: true
            }
            // A hairline around the picture itself, so that a white picture on a light card has an edge.
            Rectangle {
                objectName: "pictureBorder"
                visible: picture.visible
                anchors.centerIn: picture
                width: picture.paintedWidth
                height: picture.paintedHeight
                radius: 8
                color: "transparent"
                border.width: 1
                border.color: DeckTheme.divider
            }
            Column {
                anchors.centerIn: parent
                visible: imageArea.visibleImage && picture.status === Image.Error
                spacing: 6
                Text { anchors.horizontalCenter: parent.horizontalCenter; text: DeckTheme.symbol("photo.badge.exclamationmark"); font.family: DeckTheme.symbolFont; font.pixelSize: 26; color: DeckTheme.textTertiary }
                ThemeText { anchors.horizontalCenter: parent.horizontalCenter; text: "Image Unavailable"; font.pixelSize: 11; font.weight: Font.Medium; color: DeckTheme.textSecondary }
                ThemeText { anchors.horizontalCenter: parent.horizontalCenter; text: "File removed from disk"; font.pixelSize: 9; color: DeckTheme.textTertiary }
            }
            Column {
                objectName: "privacyPanel"
                anchors.centerIn: parent
                visible: !imageArea.visibleImage
                spacing: 8
                Rectangle {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 42; height: 42; radius: 21
                    color: Qt.rgba(10 / 255, 132 / 255, 1, 0.12)
                    Text { anchors.centerIn: parent; text: DeckTheme.symbol("eye.slash.fill"); font.family: DeckTheme.symbolFont; font.pixelSize: 19; color: DeckTheme.appleBlue }
                }
                ThemeText { anchors.horizontalCenter: parent.horizontalCenter; text: "Preview Hidden"; font.pixelSize: 12; font.weight: Font.DemiBold; color: DeckTheme.textPrimary }
                ThemeText { anchors.horizontalCenter: parent.horizontalCenter; text: "Privacy mode active"; font.pixelSize: 10; color: DeckTheme.textSecondary }
                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 10
                    Row {
                        objectName: "revealButton"
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 3
                        Text { text: DeckTheme.symbol("eye.fill"); font.family: DeckTheme.symbolFont; font.pixelSize: 9; color: DeckTheme.textSecondary; anchors.verticalCenter: parent.verticalCenter }
                        ThemeText { text: "Reveal"; font.pixelSize: 10; font.weight: Font.Medium; color: DeckTheme.textSecondary }
                        TapHandler { gesturePolicy: TapHandler.ReleaseWithinBounds; onTapped: imageArea.revealed = true }
                    }
                    Rectangle {
                        objectName: "showAllButton"
                        anchors.verticalCenter: parent.verticalCenter
                        width: showAll.implicitWidth + 16; height: showAll.implicitHeight + 6; radius: height / 2
                        color: Qt.rgba(10 / 255, 132 / 255, 1, 0.12)
                        ThemeText { id: showAll; anchors.centerIn: parent; text: "Show All"; font.pixelSize: 10; font.weight: Font.DemiBold; color: DeckTheme.appleBlue }
                        TapHandler { gesturePolicy: TapHandler.ReleaseWithinBounds; onTapped: card.viewModel.showAllImages() }
                    }
                }
            }
        }
    }

    Component {
        id: fileBody
        Item {
            id: fileArea
            readonly property string urlText: card.rawText !== undefined ? card.rawText : card.previewText
            readonly property string path: card.viewModel ? card.viewModel.localFilePath(urlText) : ""
            Column {
                anchors.centerIn: parent
                width: parent.width - 24
                spacing: 3
                Item {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 48; height: 48
                    Image {
                        id: fileIcon
                        anchors.fill: parent
                        source: card.viewModel ? card.viewModel.fileIconSource(fileArea.path) : ""
                        sourceSize: Qt.size(96, 96)
                        visible: status === Image.Ready
                    }
                    Text {
                        anchors.centerIn: parent
                        visible: fileIcon.status !== Image.Ready
                        text: DeckTheme.symbol("doc.fill")
                        font.family: DeckTheme.symbolFont
                        font.pixelSize: 40
                        color: DeckTheme.appleBlue
                    }
                }
                ThemeText {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: card.previewText
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    color: DeckTheme.textPrimary
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: fileArea.urlText
                    font.family: DeckTheme.copiedTextFont
                    font.pixelSize: 10
                    color: DeckTheme.textSecondary
                    elide: Text.ElideMiddle
                }
            }
        }
    }
}
