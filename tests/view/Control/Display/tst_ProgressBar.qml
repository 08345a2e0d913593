import QtQuick
import QtTest
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// The linear and round progress bars and the media bar.
TestCase {
    id: root
    name: "ProgressBar"
    when: windowShown
    visible: true
    width: 400
    height: 300

    Component {
        id: barComponent
        ProgressBar { width: 200; height: 20 }
    }
    Component {
        id: ringComponent
        RoundProgressBar {}
    }
    Component {
        id: mediaComponent
        MediaProgressBar { width: 200; height: 40 }
    }
    SignalSpy {
        id: endSpy
        signalName: "endReached"
    }
    SignalSpy {
        id: seekSpy
        signalName: "seekRequested"
    }

    function cleanup() {
        DefaultStyle.dp = 0.98
    }

    // The label rounds halves upwards.
    function test_innerText_data() {
        return [
            { tag: "zero", value: 0, text: "0%" },
            { tag: "eighth", value: 0.125, text: "13%" },
            { tag: "third", value: 1 / 3, text: "33%" },
            { tag: "full", value: 1, text: "100%" }
        ]
    }
    function test_innerText(data) {
        const bar = createTemporaryObject(barComponent, root, { value: data.value })
        compare(bar.innerText, data.text)
    }

    // The label stays centred in the track (blue) while the bar is not wider than it, and moves
    // into the bar (black) once it is.
    function test_labelPlacement() {
        const bar = createTemporaryObject(barComponent, root, { value: 0 })
        const label = findChild(bar, "innerText")
        compare(bar.barWidth, 0)
        verify(bar.centeredText)
        compare(label.parent, findChild(bar, "content"))
        compare(String(label.color), "#4aa8ff")
        bar.value = 1
        compare(bar.barWidth, 200)
        verify(!bar.centeredText)
        compare(label.parent, findChild(bar, "bar"))
        compare(String(label.color), "#000000")
        bar.innerTextVisible = false
        verify(!label.visible)
    }

    // The ring: radius and centre at scale 1, the sweep, and the value printed as it is.
    function test_ring() {
        DefaultStyle.dp = 1.0
        const ring = createTemporaryObject(ringComponent, root)
        compare(ring.width, 35)
        const shape = findChild(ring, "shape")
        compare(shape.width, 25)
        compare(shape.progressionRadius, 11)
        compare(shape.centreX, 13)
        compare(ring.text, "0%")
        ring.value = 12.5
        compare(ring.text, "12.5%")
        compare(findChild(ring, "progressArc").sweepAngle, 45)
        ring.value = 100
        compare(ring.text, "100%")
        compare(findChild(ring, "progressArc").sweepAngle, 360)
    }

    // The end rule by its three flags: stop, reset or hold full, and endReached once each time.
    function test_endRule_data() {
        return [
            { tag: "defaults", stopAtEnd: true, resetAtEnd: true, block: true, running: false, value: 0, position: 0 },
            { tag: "hold full", stopAtEnd: true, resetAtEnd: false, block: true, running: false, value: 100, position: 10000 },
            { tag: "leave as is", stopAtEnd: true, resetAtEnd: false, block: false, running: false, value: 101, position: 4000 },
            { tag: "keep ticking", stopAtEnd: false, resetAtEnd: true, block: true, running: true, value: 0, position: 0 }
        ]
    }
    function test_endRule(data) {
        const bar = createTemporaryObject(mediaComponent, root, { stopAtEnd: data.stopAtEnd, resetAtEnd: data.resetAtEnd,
                                                                  blockValueAtEnd: data.block, progressDuration: 10000 })
        endSpy.target = bar
        endSpy.clear()
        bar.value = 0
        bar.progressPosition = 4000
        bar.resume()
        verify(bar.running)
        bar.value = 101
        compare(endSpy.count, 1)
        compare(bar.running, data.running)
        compare(bar.value, data.value)
        compare(bar.progressPosition, data.position)
        bar.stop()
    }

    // The played part shows on either scene graph: through the mask's shader with OpenGL, drawn
    // as it is on the software scene graph (this runner's), which draws no shader. A point of the
    // track under it looks different played and not yet played.
    function test_playedPartDrawn() {
        const bar = createTemporaryObject(mediaComponent, root, { progressDuration: 10000, progressPosition: 0 })
        const track = findChild(bar, "backgroundArea")
        const point = track.mapToItem(bar, track.width * 0.4, track.height / 2)
        frames.waitForRendering(bar)
        const unplayed = grabImage(bar).pixel(point.x, point.y)
        bar.progressPosition = 9000
        frames.waitForRendering(bar)
        const played = grabImage(bar).pixel(point.x, point.y)
        verify(!Qt.colorEqual(played, unplayed), "played " + played + ", unplayed " + unplayed)
    }

    // With the default binding the rule runs once the position passes 100/101 of the length.
    function test_defaultBindingRunsEnd() {
        const bar = createTemporaryObject(mediaComponent, root, { progressDuration: 10100 })
        endSpy.target = bar
        endSpy.clear()
        bar.progressPosition = 10000
        compare(endSpy.count, 0)
        compare(bar.value, 100)
        bar.progressPosition = 10050
        compare(endSpy.count, 1)
        compare(bar.progressPosition, 0)
    }

    // resume() keeps a value below 100 and starts again from 0 after a held end; start() always
    // returns to 0.
    function test_startAndResume() {
        const bar = createTemporaryObject(mediaComponent, root, { progressDuration: 10000 })
        bar.value = 40
        bar.resume()
        compare(bar.value, 40)
        bar.stop()
        bar.value = 100
        bar.resume()
        compare(bar.value, 0)
        bar.value = 40
        bar.start()
        compare(bar.value, 0)
        bar.stop()
        verify(!bar.running)
    }

    // A click in the middle of a 200-pixel bar of 10 s seeks to 5000; without a length to 0.
    function test_seek_data() {
        return [ { tag: "middle", duration: 10000, ms: 5000 }, { tag: "no length", duration: 0, ms: 0 } ]
    }
    function test_seek(data) {
        const bar = createTemporaryObject(mediaComponent, root, { progressDuration: data.duration })
        seekSpy.target = bar
        seekSpy.clear()
        mouseClick(findChild(bar, "progression"), 100, 5)
        compare(seekSpy.count, 1)
        compare(seekSpy.signalArguments[0][0], data.ms)
    }

    // The pill: elapsed time while playing, the length otherwise, whole seconds.
    function test_durationText_data() {
        return [
            { tag: "elapsed", position: 61500, duration: 120000, text: "01:01" },
            { tag: "length", position: 0, duration: 3725000, text: "01:02:05" }
        ]
    }
    function test_durationText(data) {
        const bar = createTemporaryObject(mediaComponent, root, { progressDuration: data.duration })
        bar.value = 0
        bar.progressPosition = data.position
        compare(findChild(bar, "durationText").text, data.text)
        compare(findChild(bar, "durationText").text, UtilsCpp.formatElapsedTime(Math.floor((data.position > 0 ? data.position : data.duration) / 1000)))
    }

    // The button follows the refresh timer: play while idle, pause or stop while running.
    function test_buttonState_data() {
        return [
            { tag: "idle", run: false, recording: false, icon: AppIcons.playFill, name: "Play", dot: false },
            { tag: "playing", run: true, recording: false, icon: AppIcons.pauseFill, name: "Pause", dot: false },
            { tag: "recording", run: true, recording: true, icon: AppIcons.stopFill, name: "Stop recording", dot: true }
        ]
    }
    function test_buttonState(data) {
        const bar = createTemporaryObject(mediaComponent, root, { recording: data.recording, progressDuration: 1000 })
        if (data.run)
            bar.start()
        const button = findChild(bar, "playButton")
        compare(String(button.icon.source), data.icon)
        compare(button.Accessible.name, data.name)
        compare(findChild(bar, "recordingDot").visible, data.dot)
        compare(findChild(bar, "durationRow").spacing, data.recording ? Utils.getSizeWithScreenRatio(5) : 0)
        bar.stop()
    }

    // Every tick asks the host for a fresh position; a click on the button is reported.
    function test_refreshAndToggle() {
        const bar = createTemporaryObject(mediaComponent, root, { progressDuration: 1000 })
        const refresh = createTemporaryObject(signalSpyComponent, root, { target: bar, signalName: "refreshPositionRequested" })
        const toggled = createTemporaryObject(signalSpyComponent, root, { target: bar, signalName: "playStopButtonToggled" })
        bar.start()
        refresh.wait(5000)
        bar.stop()
        mouseClick(findChild(bar, "playButton"))
        compare(toggled.count, 1)
    }
    Component {
        id: signalSpyComponent
        SignalSpy {}
    }
}
