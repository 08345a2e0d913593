import QtQuick
import QtTest
import Tavrel
import "../../../StandIn"

// The history pane's report of calls the history refused to delete, over a stand-in of the
// page, in a window of its own that records its toasts: one toast per refused request however
// many calls it kept. The pane's dials and selection are driven in tst_CallsTabDialing and
// tst_CallsTabHistory.
TestCase {
    id: root

    name: "CallHistoryPane"
    when: windowShown

    Component {
        id: windowComponent

        Window {
            property var toasts: []
            readonly property alias pane: pane

            function showInformationPopup(title, description, isSuccess) {
                toasts = toasts.concat([{ title: title, description: description, isSuccess: isSuccess }])
            }

            width: 500
            height: 700
            visible: true

            CallsPageStandIn {
                id: page
            }
            CallHistoryPane {
                id: pane

                anchors.fill: parent
                page: page
            }
        }
    }

    function test_refusedRemoval_data() {
        return [
            { tag: "one call kept", kept: 1, text: "A call could not be deleted and stays in the history." },
            { tag: "three calls kept", kept: 3, text: "3 calls could not be deleted and stay in the history." }
        ]
    }
    function test_refusedRemoval(data) {
        const window = createTemporaryObject(windowComponent, root)
        verify(window)
        const model = window.pane.listView.model
        verify(model)
        // As the history reports a request: every kept call at once.
        for (let i = 0; i < data.kept; ++i)
            model.removeFailed("call-" + i)
        tryVerify(() => window.toasts.length === 1)
        compare(window.toasts[0].title, "Error")
        compare(window.toasts[0].description, data.text)
        compare(window.toasts[0].isSuccess, false)
        // A later refusal is a request of its own.
        model.removeFailed("call-later")
        tryVerify(() => window.toasts.length === 2)
        compare(window.toasts[1].description, "A call could not be deleted and stays in the history.")
        wait(0)
        compare(window.toasts.length, 2)
    }
}
