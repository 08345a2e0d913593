// The screens and windows a call can share, on an X server of the test's own with two screens
// and a window list the test sets on its root window: rows, order, one reset per refresh, and
// no window title in the log.
#include "core/media/ScreenList.h"
#include "core/media/ScreenProxy.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TwoScreenXServer.h"

#include <QGuiApplication>
#include <QScreen>
#include <QtTest>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

using namespace Qt::StringLiterals;

class TestScreenList : public QObject {
    Q_OBJECT

    Display *m_display = nullptr;
    QList<Window> m_windows;

    // Puts the windows in the root window's client list, in this order.
    void setClientList(const QList<Window> &windows) {
        const Atom clientList = XInternAtom(m_display, "_NET_CLIENT_LIST", False);
        QList<unsigned long> ids(windows.cbegin(), windows.cend());
        XChangeProperty(m_display, DefaultRootWindow(m_display), clientList, XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(ids.data()), int(ids.size()));
        XSync(m_display, False);
    }
    static QVariantMap rowOf(const QAbstractItemModel &model, int row) {
        return model.data(model.index(row, 0), 0).toMap();
    }

private slots:
    void initTestCase() {
        QCOMPARE(QGuiApplication::screens().size(), 2);
        m_display = XOpenDisplay(nullptr);
        QVERIFY(m_display);
        for (const char *title : {"Invoice 4711 - Ada Lovelace", "", "Terminal"}) {
            const Window window = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 10, 10, 0, 0, 0);
            if (*title)
                XStoreName(m_display, window, title);
            m_windows << window;
        }
        // Listed in an order that is not their creation order.
        setClientList({m_windows[2], m_windows[0], m_windows[1]});
    }
    void cleanupTestCase() {
        for (Window window : std::as_const(m_windows))
            XDestroyWindow(m_display, window);
        XDeleteProperty(m_display, DefaultRootWindow(m_display), XInternAtom(m_display, "_NET_CLIENT_LIST", False));
        XCloseDisplay(m_display);
    }

    // A new list shows windows and has no rows until it is asked; the screens fill at once when
    // chosen, each row numbered by its screen, and the proxy's row is that number.
    void screensFillAtOnce() {
        // No QAbstractItemModelTester: it wants a text at the display role, where these rows put
        // their map (the picker's "$modelData").
        ScreenProxy proxy;
        QCOMPARE(proxy.getMode(), ScreenList::WINDOWS);
        QCOMPARE(proxy.rowCount(), 0);
        QSignalSpy modes(&proxy, &ScreenProxy::modeChanged);
        proxy.setMode(ScreenList::SCREENS);
        QCOMPARE(modes.count(), 1);
        const auto screens = QGuiApplication::screens();
        QCOMPARE(proxy.rowCount(), screens.size());
        for (int row = 0; row < proxy.rowCount(); ++row) {
            const QVariantMap map = rowOf(proxy, row);
            QCOMPARE(map.value(u"screenIndex"_s).toLongLong(), qlonglong(row));
            QCOMPARE(map.value(u"name"_s).toString(), screens[row]->name());
            QVERIFY(!map.contains(u"windowId"_s));
        }
    }

    // Windows come in the client list's order, one without a title included with an empty
    // name; the same mode set again refreshes nothing; a refresh is one reset.
    void windowsInListOrder() {
        ScreenProxy proxy;
        proxy.setMode(ScreenList::WINDOWS);
        QCOMPARE(proxy.rowCount(), 0);
        LogCapture logs;
        QSignalSpy resets(&proxy, &QAbstractItemModel::modelReset);
        proxy.update();
        QCOMPARE(resets.count(), 1);
        QCOMPARE(proxy.rowCount(), 3);
        const QList<Window> order{m_windows[2], m_windows[0], m_windows[1]};
        const QStringList names{u"Terminal"_s, u"Invoice 4711 - Ada Lovelace"_s, QString()};
        for (int row = 0; row < 3; ++row) {
            const QVariantMap map = rowOf(proxy, row);
            QCOMPARE(map.value(u"windowId"_s).toULongLong(), quint64(order[row]));
            QCOMPARE(map.value(u"name"_s).toString(), names[row]);
            QVERIFY(!map.contains(u"screenIndex"_s));
        }
        // Titles may name customers: never logged.
        for (const QString &line : logs.lines())
            QVERIFY2(!line.contains(u"Lovelace"_s) && !line.contains(u"Terminal"_s), qPrintable(line));

        proxy.setMode(ScreenList::WINDOWS);
        QCOMPARE(resets.count(), 1);
        // The list changed on the desktop: the next refresh reads it again, whole.
        setClientList({m_windows[1]});
        proxy.update();
        QCOMPARE(resets.count(), 2);
        QCOMPARE(proxy.rowCount(), 1);
        QCOMPARE(rowOf(proxy, 0).value(u"windowId"_s).toULongLong(), quint64(m_windows[1]));
        setClientList({m_windows[2], m_windows[0], m_windows[1]});
        // Back to screens, then windows again: each change is a refresh of its own.
        proxy.setMode(ScreenList::SCREENS);
        QCOMPARE(proxy.rowCount(), 2);
        proxy.setMode(ScreenList::WINDOWS);
        QCOMPARE(proxy.rowCount(), 3);
    }

    // The list answers its map for role 0 of a row it has, nothing otherwise.
    void dataOutsideTheRows() {
        ScreenList list;
        list.setMode(ScreenList::SCREENS);
        QCOMPARE(list.rowCount(), 2);
        QVERIFY(list.data(list.index(0, 0), 0).isValid());
        QVERIFY(!list.data(list.index(0, 0), Qt::UserRole + 1).isValid());
        QVERIFY(!list.data(list.index(5, 0), 0).isValid());
        QVERIFY(!list.data(QModelIndex(), 0).isValid());
    }
};

int main(int argc, char *argv[]) {
    TwoScreenXServer xserver;
    if (!xserver.start())
        return 1;
    QGuiApplication app(argc, argv);
    TestScreenList test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ScreenList.moc"
