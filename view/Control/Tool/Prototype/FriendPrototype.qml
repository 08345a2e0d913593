import QtQuick
import QtQuick.Layouts
import QtQuick.Window
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// Developer window of the contacts: a row that edits and saves a new contact, and the contact
// search list below it with each row's presence, name, address, saved flag and edit buttons.
Window {
    id: root

    property alias newContact: newContact
    property alias searchList: searchList

    width: 1000
    height: 800
    visible: true

    FriendGui {
        id: newContact
    }

    MagicSearchProxy {
        id: searchList

        onCountChanged: console.log("count changed", count)
    }

    ColumnLayout {
        anchors.fill: parent

        RowLayout {
            Layout.fillWidth: true

            Text {
                text: "Name"
                font: Typography.p1
            }
            TextField {
                objectName: "friendPrototypeName"
                Layout.preferredWidth: 200
                onTextChanged: newContact.core.givenName = text
            }
            Text {
                text: "Address"
                font: Typography.p1
            }
            TextField {
                objectName: "friendPrototypeAddress"
                Layout.preferredWidth: 200
                initialText: UtilsCpp.getDialNumber(newContact.core.defaultAddress)
                onTextChanged: newContact.core.defaultAddress = text
            }
            Button {
                objectName: "friendPrototypeCreate"
                style: ButtonStyle.main
                text: "Create"
                onClicked: newContact.core.save()
            }
            Text {
                text: "IsSaved:" + newContact.core.isSaved
                font: Typography.p1
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ListView {
                id: rows

                objectName: "friendPrototypeList"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                model: searchList
                delegate: RowLayout {
                    id: row

                    // The search rows carry their contact under "$modelData".
                    readonly property var contact: model["$modelData"]
                    readonly property var core: contact ? contact.core : null

                    width: rows.width
                    height: 50
                    spacing: 10

                    Text {
                        text: row.core ? row.core.presenceStatus : ""
                        textFormat: Text.PlainText
                        color: row.core ? row.core.presenceColor : "black"
                        font: Typography.p1
                    }
                    Button {
                        style: ButtonStyle.main
                        text: "X"
                        onClicked: row.core.remove()
                    }
                    Text {
                        readonly property var party: row.core ? UtilsCpp.formatRemoteParty(row.core.defaultAddress) : null

                        Layout.preferredWidth: 200
                        text: party ? party.primaryText : ""
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font: Typography.p1
                    }
                    TextField {
                        Layout.preferredWidth: 200
                        initialText: row.core ? UtilsCpp.getDialNumber(row.core.defaultAddress) : ""
                        onTextChanged: if (row.core && text !== UtilsCpp.getDialNumber(row.core.defaultAddress))
                                           row.core.defaultAddress = text
                    }
                    Text {
                        text: "IsSaved:" + (row.core ? row.core.isSaved : false)
                        font: Typography.p1
                    }
                    Button {
                        style: ButtonStyle.main
                        text: "Revert"
                        onClicked: row.core.undo()
                    }
                    Button {
                        style: ButtonStyle.main
                        text: "Save"
                        onClicked: row.core.save()
                    }
                }
            }
            Button {
                objectName: "friendPrototypeGet"
                Layout.alignment: Qt.AlignTop
                Layout.rightMargin: 20
                style: ButtonStyle.main
                text: "Get"
                onClicked: searchList.searchText = "*"
            }
        }
    }
}
