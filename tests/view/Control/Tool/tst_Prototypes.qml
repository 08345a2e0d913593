import QtQuick
import QtTest
import Tavrel

// The developer files: the circle's two painting modes and a render of the controls gallery
// window. Under Xvfb, so that the effects draw.
TestCase {
    id: root
    name: "Prototypes"
    when: windowShown
    width: 300
    height: 300

    Component {
        id: circleComponent
        CanvasCircle {
            innerColor: "#C7F542"
            borderColor: "white"
        }
    }
    Component {
        id: galleryComponent
        ItemsTest {}
    }
    Component {
        id: friendComponent
        FriendPrototype {}
    }

    // A still circle runs no timer; an animated one turns its dash; stopping stops the timer.
    function test_circle(): void {
        const circle = createTemporaryObject(circleComponent, root)
        verify(circle)
        compare(circle.width, 150)
        const timer = findChild(circle, "circleTimer")
        verify(timer)
        circle.requestPaint(false)
        verify(!timer.running)
        circle.requestPaint(true)
        verify(timer.running)
        tryVerify(() => circle.dashOffset > 0, 2000)
        circle.requestPaint(false)
        verify(!timer.running)
        verify(!circle.animated)
    }

    // The gallery opens as its own window, titled "Test", and is rendered for a person to look at.
    function test_galleryRender(): void {
        const gallery = createTemporaryObject(galleryComponent, null)
        verify(gallery)
        compare(gallery.title, "Test")
        tryVerify(() => gallery.visible && gallery.width === 960)
        wait(300)
        let saved = false
        gallery.contentItem.grabToImage(result => saved = result.saveToFile(renderDir + "/prototypes-gallery.png"))
        tryVerify(() => saved, 5000)
    }

    // The contacts window writes the typed name into its new contact as it changes, and "Get"
    // asks the search list for every contact.
    function test_friendWindow(): void {
        const window = createTemporaryObject(friendComponent, null)
        verify(window)
        tryVerify(() => window.visible && window.width === 1000)
        const name = findChild(window.contentItem, "friendPrototypeName")
        verify(name)
        name.text = "Ann"
        compare(window.newContact.core.givenName, "Ann")
        verify(!window.newContact.core.isSaved)
        const get = findChild(window.contentItem, "friendPrototypeGet")
        verify(get)
        get.clicked()
        compare(window.searchList.searchText, "*")
    }
}
