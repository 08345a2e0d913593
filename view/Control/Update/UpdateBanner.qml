import QtQuick

// PLACEHOLDER of the self-update banner: hidden and of no height until the update states are
// shown here.
Item {
    objectName: "updateBanner"
    visible: false
    implicitHeight: 0
}
