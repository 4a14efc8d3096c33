import QtQuick
import Varnok.Theme

// What a page shows while it waits: eight bars around a circle, fading behind the one that leads, in the
// theme's colour so that it shows on both the light and the dark background.
Item {
    id: spinner

    property bool running: visible
    property color color: DeckTheme.isLight ? Qt.rgba(0, 0, 0, 0.7) : Qt.rgba(1, 1, 1, 0.85)

    implicitWidth: 18
    implicitHeight: 18

    Item {
        id: wheel
        anchors.fill: parent

        Repeater {
            model: 8
            Rectangle {
                required property int index
                x: (wheel.width - width) / 2
                y: 0
                width: Math.max(2, wheel.width / 8)
                height: wheel.height * 0.3
                radius: width / 2
                color: spinner.color
                opacity: 0.2 + 0.8 * index / 7
                transform: Rotation {
                    origin.x: width / 2
                    origin.y: wheel.height / 2
                    angle: index * 45
                }
            }
        }

        NumberAnimation on rotation {
            running: spinner.running && spinner.visible
            from: 0
            to: 360
            duration: 900
            loops: Animation.Infinite
        }
    }
}
