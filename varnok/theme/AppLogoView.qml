import QtQuick
import Varnok.Theme

// The logo at a given size; the stacked-squares symbol in the accent blue when there is no logo image.
Item {
    id: root

    property real size: 24
    property real cornerRadius: 6

    implicitWidth: size
    implicitHeight: size

    Image {
        id: logo
        anchors.fill: parent
        source: "qrc:/varnok/logo.png"
        sourceSize: Qt.size(root.size * 2, root.size * 2)
        fillMode: Image.PreserveAspectFit
        smooth: true
        mipmap: true
        visible: status === Image.Ready
    }

    Text {
        anchors.centerIn: parent
        visible: logo.status !== Image.Ready
        text: DeckTheme.symbol("square.stack.3d.up.fill")
        font.family: DeckTheme.symbolFont
        font.pixelSize: root.size * 0.75
        color: "#0A84FF"
    }
}
