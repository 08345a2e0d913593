// The focus helpers on a real window under the X server: which item took the focus and how, the
// focus trap's cycling, the dashed border (rendered to the build folder) and the confirmation
// request's texts.
#include "app/App.h"
#include "tool/desktop/RequestDialog.h"
#include "tool/focus/DashRectangle.h"
#include "tool/focus/FocusNavigator.h"
#include "tool/focus/FocusTrap.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

using namespace Qt::StringLiterals;

// One QML engine serves the whole class, while each window is loaded fresh from inline QML and
// destroyed when its test returns. The FocusNavigator in the engine's root context is therefore
// shared, and the items are not.
class TestFocusHelpers : public QObject {
    Q_OBJECT

    std::unique_ptr<QQmlEngine> m_engine;

    // Returns null when the QML does not compile or its root is not a window, so callers check the
    // result before they use it. No file needs to exist at the given address: it is the base for
    // relative names and shows up in error messages. The caller owns the window, which must go
    // before m_engine does.
    std::unique_ptr<QQuickWindow> load(const QByteArray &qml) {
        QQmlComponent component(m_engine.get());
        component.setData(qml, QUrl(u"qrc:/focus-test.qml"_s));
        std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow *>(component.create()));
        if (!window)
            qWarning().noquote() << component.errorString();
        return window;
    }
    // By object name, along the visual tree.
    static QQuickItem *item(QQuickWindow *window, const char *name) {
        // A std::function and not auto, because the lambda calls itself by name. The search goes
        // depth first, visits invisible items too and gives null when no item carries the name.
        std::function<QQuickItem *(QQuickItem *)> find = [&](QQuickItem *at) -> QQuickItem * {
            if (at->objectName() == QLatin1String(name))
                return at;
            for (QQuickItem *child : at->childItems()) {
                if (QQuickItem *found = find(child))
                    return found;
            }
            return nullptr;
        };
        return find(window->contentItem());
    }
    // The trap holds three visible buttons and a hidden one between 'first' and 'middle', so a
    // step between those two has to skip it. 'before' and 'after' stand outside, which makes a
    // focus that escapes the trap visible.
    static QByteArray panel() {
        return "import QtQuick\nimport QtQuick.Controls.Basic\nimport CustomControls\n"
               "Window { width: 300; height: 200; visible: true\n"
               "  Column { Button { objectName: 'before'; text: 'before' }\n"
               "    Column { objectName: 'panel'; FocusTrap.enabled: true\n"
               "      Button { objectName: 'first'; text: 'first' }\n"
               "      Button { objectName: 'hidden'; text: 'hidden'; visible: false }\n"
               "      Button { objectName: 'middle'; text: 'middle' }\n"
               "      Button { objectName: 'last'; text: 'last' } }\n"
               "    Button { objectName: 'after'; text: 'after' } } }";
    }

private slots:
    void initTestCase() {
        App::initCppInterfaces();
        m_engine = std::make_unique<QQmlEngine>();
        // The engine now also looks for modules in the resources, as the imports in the inline QML
        // need.
        m_engine->addImportPath(u"qrc:/qt/qml"_s);
        App::initQmlEngine(m_engine.get());
    }
    void cleanupTestCase() { m_engine.reset(); }

    // The navigator tells a keyboard move from a click, names the item, and forgets it without a
    // word when the focus leaves for something that is no item.
    void navigator() {
        // value() gives null when the property is absent or of another type, so a navigator that
        // was not registered stops the test here.
        auto *navigator = m_engine->rootContext()->contextProperty(u"FocusNavigator"_s).value<FocusNavigator *>();
        QVERIFY(navigator);
        auto window = load(panel());
        QVERIFY(window);
        window->requestActivate();
        // Activation is asynchronous under a window system, and an item has the application's
        // focus only while its window is active.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QSignalSpy changed(navigator, &FocusNavigator::focusChanged);
        // No key is pressed: the reason passed here is what has to count as a keyboard move. The
        // second argument of focusChanged must agree with the navigator's own flag.
        item(window.get(), "before")->forceActiveFocus(Qt::TabFocusReason);
        QTRY_COMPARE(navigator->getLastFocusItem(), item(window.get(), "before"));
        QVERIFY(navigator->doesLastFocusWasKeyboard());
        QCOMPARE(changed.last().at(1).toBool(), true);
        // The click takes window coordinates, so the point (5, 5) inside the button is mapped to
        // the scene first.
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, item(window.get(), "after")->mapToScene(QPointF(5, 5)).toPoint());
        QTRY_COMPARE(navigator->getLastFocusItem(), item(window.get(), "after"));
        QVERIFY(!navigator->doesLastFocusWasKeyboard());
        QCOMPARE(changed.last().at(1).toBool(), false);

        // A bare QWindow holds no items, so once it is active the focus belongs to no QQuickItem.
        QWindow plain;
        plain.resize(50, 50);
        plain.show();
        plain.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&plain));
        const int before = changed.count();
        QSignalSpy last(navigator, &FocusNavigator::lastFocusItemChanged);
        // The item may be cleared some time after the window turned active, hence the wait; both
        // signal counts are compared only once that has happened.
        QTRY_VERIFY(!navigator->getLastFocusItem());
        QCOMPARE(changed.count(), before);
        QCOMPARE(last.count(), 0);
    }

    // Tab and Shift+Tab stay inside the trap, skipping what is hidden; Ctrl+Tab passes through.
    void trap_data() {
        // Names are QByteArray because item() takes a const char pointer, and the modifiers travel
        // as an int that trap() turns back into flags. Shift+Tab is sent as Key_Tab with
        // ShiftModifier, not as Key_Backtab.
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QByteArray>("to");
        QTest::newRow("forward") << QByteArray("first") << int(Qt::NoModifier) << QByteArray("middle");
        QTest::newRow("last wraps to first") << QByteArray("last") << int(Qt::NoModifier) << QByteArray("first");
        QTest::newRow("first wraps back to last") << QByteArray("first") << int(Qt::ShiftModifier) << QByteArray("last");
        QTest::newRow("back over the hidden one") << QByteArray("middle") << int(Qt::ShiftModifier)
                                                   << QByteArray("first");
    }
    void trap() {
        QFETCH(QByteArray, from);
        QFETCH(int, modifiers);
        QFETCH(QByteArray, to);
        auto window = load(panel());
        QVERIFY(window);
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        item(window.get(), from.constData())->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(window.get(), Qt::Key_Tab, Qt::KeyboardModifiers(modifiers));
        // Items are compared by pointer, within the same window that got the key.
        QTRY_COMPARE(window->activeFocusItem(), item(window.get(), to.constData()));
    }
    // Hands made-up key events straight to the trap's filter, where true means the trap took the
    // event and false that it goes on to the window.
    void trapLetsControlTabPass() {
        auto window = load(panel());
        QVERIFY(window);
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QQuickItem *last = item(window.get(), "last");
        last->forceActiveFocus(Qt::TabFocusReason);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Tab, Qt::ControlModifier);
        auto *panel = item(window.get(), "panel");
        // With false no trap is created on demand: null would mean that the QML attached none, and
        // the test would not go on with a fresh one.
        QObject *trap = qmlAttachedPropertiesObject<FocusTrap>(panel, false);
        QVERIFY(trap);
        // Ctrl+Tab is not the trap's: its filter lets the event go.
        QVERIFY(!trap->eventFilter(window.get(), &press));
        // The counterpart with no modifier shows that the filter was active and let the first
        // event go because of Control.
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QVERIFY(trap->eventFilter(window.get(), &tab));
        trap->setProperty("enabled", false);
        // The Tab given to the filter may have moved the focus, so it is put back on 'last'. With
        // the trap off, the ordinary tab order leads from there to 'after'.
        item(window.get(), "last")->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(window.get(), Qt::Key_Tab);
        QTRY_COMPARE(window->activeFocusItem(), item(window.get(), "after"));
    }

    // The dashed border: the colour on the edge, nothing inside; a render for a person to see.
    void dashRectangle() {
        auto window = load("import QtQuick\nimport Tavrel\n"
                           "Window { width: 220; height: 140; visible: true; color: 'black'\n"
                           "  DashRectangle { objectName: 'dash'; x: 20; y: 20; width: 180; height: 100;"
                           " radius: 12; color: '#c7f542' } }");
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        auto *dash = qobject_cast<DashRectangle *>(item(window.get(), "dash"));
        QVERIFY(dash);
        QSignalSpy radius(dash, &DashRectangle::radiusChanged);
        // The QML already set a radius of 12, so the same value again must not signal a change.
        dash->setRadius(12);
        QCOMPARE(radius.count(), 0);
        QImage image;
        // The comma operator grabs a new image on each try, and the null test comes before the
        // pixel is read. The point (110, 70) is the middle of the rectangle: 20 + 180 / 2 and 20 +
        // 100 / 2.
        QTRY_VERIFY((image = window->grabWindow(), !image.isNull() && image.pixelColor(110, 70) == QColor(Qt::black)));
        int lit = 0;
        // Row 21 lies just inside the top edge at y 20, and x from 40 to 179 keeps clear of the
        // rounded corners, which end at 32 and begin at 188. Of these 140 pixels a solid line
        // would light all and a missing border none, and both fail. The border's green is 0xf5, or
        // 245, against 0 for the black background.
        for (int x = 40; x < 180; ++x)
            lit += image.pixelColor(x, 21).green() > 150 ? 1 : 0;
        // Dashes and gaps along the top edge: some lit, some not.
        QVERIFY2(lit > 20 && lit < 130, qPrintable(QString::number(lit)));
        // RURU_RENDER_DIR has to be defined as a string literal by the build, since QStringLiteral
        // accepts nothing else.
        const QString dir = QStringLiteral(RURU_RENDER_DIR);
        QDir().mkpath(dir);
        QVERIFY(image.save(dir + u"/DashRectangle.png"_s));
    }

    // Setting the text the dialog already has emits nothing, a new text emits once, and the
    // details stay as constructed.
    void requestDialog() {
        RequestDialog dialog(u"Delete the recording?"_s, u"It cannot be undone."_s);
        QSignalSpy message(&dialog, &RequestDialog::messageChanged);
        dialog.setMessage(u"Delete the recording?"_s);
        QCOMPARE(message.count(), 0);
        dialog.setMessage(u"Delete it?"_s);
        QCOMPARE(message.count(), 1);
        QCOMPARE(dialog.details(), u"It cannot be undone."_s);
    }
};

// The class with Q_OBJECT lives in a source file, so the moc output has to be included after it.
QTEST_MAIN(TestFocusHelpers)
#include "tst_FocusHelpers.moc"
