// The frame helpers over a real window on the X server: a control on a page that a stack view
// slides in stands still only once the slide is over, when a click on it is taken; a click while
// the page slides in is not (the stack view keeps presses from its pages until then).
#include "tests/support/SceneFrames.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

const char kScene[] = R"(import QtQuick
import QtQuick.Controls.Basic
StackView {
    id: stack
    property int clicks: 0
    width: 400; height: 300
    initialItem: Rectangle { color: "white" }
    function pushTarget() { push(target) }
    Component {
        id: target
        Rectangle {
            color: "lightsteelblue"
            MouseArea {
                objectName: "target"
                x: 100; y: 100; width: 200; height: 100
                onClicked: stack.clicks++
            }
        }
    }
}
)";

} // namespace

class TestSceneFrames : public QObject {
    Q_OBJECT

    std::unique_ptr<QQuickWindow> m_window;
    QQmlEngine m_engine;
    QQuickItem *m_stack = nullptr;

    void click(QQuickItem *item) {
        const QPoint centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, centre);
    }

private slots:
    void initTestCase() {
        m_window = std::make_unique<QQuickWindow>();
        m_window->resize(400, 300);
        QQmlComponent component(&m_engine);
        component.setData(kScene, QUrl(u"qrc:/sceneframes/Scene.qml"_s));
        m_stack = qobject_cast<QQuickItem *>(component.create());
        QVERIFY2(m_stack, qPrintable(component.errorString()));
        m_stack->setParentItem(m_window->contentItem());
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QVERIFY(SceneFrames::waitForNextFrame(m_window.get(), 20000));
    }
    void cleanupTestCase() {
        delete m_stack;
        m_window.reset();
    }

    void aPageSlidingInIsNotStill() {
        QMetaObject::invokeMethod(m_stack, "pushTarget");
        QVERIFY(m_stack->property("busy").toBool());
        auto *target = m_stack->findChild<QQuickItem *>(u"target"_s);
        QVERIFY(target);
        QVERIFY(!SceneFrames::standsStill(target));
        // Qt's own rule, the reason for the one above: a press during the slide is kept from
        // the page (the press and the release are delivered before anything else runs).
        click(target);
        QCOMPARE(m_stack->property("clicks").toInt(), 0);

        QTRY_VERIFY_WITH_TIMEOUT(SceneFrames::standsStill(target), 20000);
        QVERIFY(!m_stack->property("busy").toBool());
        click(target);
        QCOMPARE(m_stack->property("clicks").toInt(), 1);
    }
};

QTEST_MAIN(TestSceneFrames)
#include "tst_SceneFrames.moc"
