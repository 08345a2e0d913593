#include "app/SceneGraphChoice.h"
#include "tests/support/MissingPart.h"
#include "tests/support/ProcessStop.h"
#include "tests/support/TestSupport.h"

#include <QOpenGLContext>
#include <QProcessEnvironment>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QtTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

using namespace Qt::StringLiterals;

namespace {
// A property on the root window of an X server: what its reset drops.
constexpr char MarkName[] = "RURU_SCENE_GRAPH_TEST_MARK";

xcb_atom_t markAtom(xcb_connection_t *connection, bool onlyIfExists) {
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, onlyIfExists, uint16_t(std::strlen(MarkName)), MarkName), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

xcb_window_t rootOf(xcb_connection_t *connection) {
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

// Sets the mark and waits for the server to have it.
void setMark(xcb_connection_t *connection) {
    const char value[] = "kept";
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, rootOf(connection), markAtom(connection, false),
                        XCB_ATOM_STRING, 8, uint32_t(std::strlen(value)), value);
    markAtom(connection, true);
}

bool hasMark(xcb_connection_t *connection) {
    const xcb_atom_t atom = markAtom(connection, true);
    if (atom == XCB_ATOM_NONE)
        return false;
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, false, rootOf(connection), atom, XCB_ATOM_STRING, 0, 16), nullptr);
    const bool kept = reply && xcb_get_property_value_length(reply) == 4 &&
                      std::memcmp(xcb_get_property_value(reply), "kept", 4) == 0;
    std::free(reply);
    return kept;
}
} // namespace

// How the windows are drawn: the software scene graph where OpenGL is itself drawn by the
// processor, OpenGL on a graphics card, what the user names kept; and the choice made for real on
// the test's X server, whose OpenGL is Mesa's software rasteriser.
class TestSceneGraphChoice : public QObject {
    Q_OBJECT

private slots:
    void softwareRasteriser_data() {
        QTest::addColumn<QString>("renderer");
        QTest::addColumn<bool>("software");
        QTest::newRow("llvmpipe") << u"llvmpipe (LLVM 15.0.6, 256 bits)"_s << true;
        QTest::newRow("older gallium") << u"Gallium 0.4 on llvmpipe (LLVM 3.4, 128 bits)"_s << true;
        QTest::newRow("softpipe") << u"softpipe"_s << true;
        QTest::newRow("swrast") << u"Software Rasterizer"_s << true;
        // A card's driver built with LLVM is no software rasteriser.
        QTest::newRow("radeon over llvm") << u"AMD Radeon RX 580 Series (polaris10, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)"_s
                                          << false;
        QTest::newRow("intel") << u"Mesa Intel(R) UHD Graphics 620 (KBL GT2)"_s << false;
        QTest::newRow("nvidia") << u"NVIDIA GeForce GTX 1080/PCIe/SSE2"_s << false;
        // Virtual machines that hand the drawing to the host's card.
        QTest::newRow("vmware") << u"SVGA3D; build: RELEASE;  LLVM;"_s << false;
        QTest::newRow("virgl") << u"virgl (NVIDIA GeForce RTX 3060)"_s << false;
        QTest::newRow("a word that only contains the name") << u"Notllvmpipes 3"_s << false;
        QTest::newRow("none") << QString() << false;
    }
    void softwareRasteriser() {
        QFETCH(QString, renderer);
        QFETCH(bool, software);
        QCOMPARE(SceneGraphChoice::isSoftwareRasteriser(renderer), software);
    }

    void choose_data() {
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("renderer");
        QTest::addColumn<bool>("software");
        QTest::addColumn<bool>("rendererAsked");
        const QString llvmpipe = u"llvmpipe (LLVM 15.0.6, 256 bits)"_s;
        QTest::newRow("X11 on llvmpipe") << QStringList() << u"xcb"_s << llvmpipe << true << true;
        QTest::newRow("Wayland on llvmpipe") << QStringList() << u"wayland"_s << llvmpipe << true << true;
        QTest::newRow("X11 on a card") << QStringList() << u"xcb"_s << u"Mesa Intel(R) UHD Graphics 620 (KBL GT2)"_s
                                       << false << true;
        QTest::newRow("no context") << QStringList() << u"xcb"_s << QString() << false << true;
        // Named by the user: Qt's own choice, the renderer not even asked.
        QTest::newRow("QT_QUICK_BACKEND") << QStringList{u"QT_QUICK_BACKEND=software"_s} << u"xcb"_s << llvmpipe
                                          << false << false;
        QTest::newRow("QMLSCENE_DEVICE") << QStringList{u"QMLSCENE_DEVICE=softwarecontext"_s} << u"xcb"_s << llvmpipe
                                         << false << false;
        QTest::newRow("QSG_RHI_BACKEND") << QStringList{u"QSG_RHI_BACKEND=opengl"_s} << u"xcb"_s << llvmpipe << false
                                         << false;
        QTest::newRow("set but empty") << QStringList{u"QT_QUICK_BACKEND="_s} << u"xcb"_s << llvmpipe << true << true;
        QTest::newRow("offscreen") << QStringList() << u"offscreen"_s << llvmpipe << false << false;
        QTest::newRow("minimal") << QStringList() << u"minimal"_s << llvmpipe << false << false;
    }
    void choose() {
        QFETCH(QStringList, environment);
        QFETCH(QString, platform);
        QFETCH(QString, renderer);
        QFETCH(bool, software);
        QFETCH(bool, rendererAsked);
        QProcessEnvironment env;
        for (const QString &entry : environment)
            env.insert(entry.section(u'=', 0, 0), entry.section(u'=', 1));
        bool asked = false;
        const SceneGraphChoice::Choice choice = SceneGraphChoice::choose(env, platform, [&] {
            asked = true;
            return renderer;
        });
        QCOMPARE(choice.api, software ? QSGRendererInterface::Software : QSGRendererInterface::OpenGL);
        QCOMPARE(asked, rendererAsked);
        QVERIFY(!choice.reason.isEmpty());
        if (!renderer.isEmpty() && rendererAsked)
            QVERIFY2(choice.reason.contains(renderer), qPrintable(choice.reason));
    }

    // Before the application object: software only where the program will surely open an X
    // server that renders nothing directly; everything else is left to the choice after it.
    void chooseBeforeApplication_data() {
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<QStringList>("arguments");
        // What the X server answers: -1 cannot be opened, 0 no direct rendering, 1 direct.
        QTest::addColumn<int>("direct");
        QTest::addColumn<bool>("software");
        QTest::addColumn<bool>("serverAsked");
        const QStringList x11{u"DISPLAY=:99"_s};
        const QStringList program{u"rururarezov"_s};
        QTest::newRow("X11 without direct rendering") << x11 << program << 0 << true << true;
        QTest::newRow("X11 with direct rendering") << x11 << program << 1 << false << true;
        QTest::newRow("X11 that cannot be opened") << x11 << program << -1 << false << true;
        QTest::newRow("xcb named") << (x11 + QStringList{u"QT_QPA_PLATFORM=xcb"_s}) << program << 0 << true << true;
        QTest::newRow("xcb with arguments") << (x11 + QStringList{u"QT_QPA_PLATFORM=xcb:nograb"_s}) << program << 0
                                            << true << true;
        QTest::newRow("-platform xcb") << (x11 + QStringList{u"QT_QPA_PLATFORM=wayland"_s})
                                       << QStringList{u"rururarezov"_s, u"-platform"_s, u"xcb"_s} << 0 << true << true;
        // Qt may open Wayland first in a Wayland session: not decided here.
        QTest::newRow("Wayland display beside X11") << (x11 + QStringList{u"WAYLAND_DISPLAY=wayland-0"_s}) << program << 0
                                                    << false << false;
        QTest::newRow("Wayland session") << (x11 + QStringList{u"XDG_SESSION_TYPE=wayland"_s}) << program << 0 << false
                                         << false;
        QTest::newRow("Wayland named") << (x11 + QStringList{u"QT_QPA_PLATFORM=wayland;xcb"_s}) << program << 0 << false
                                       << false;
        QTest::newRow("offscreen named") << (x11 + QStringList{u"QT_QPA_PLATFORM=offscreen"_s}) << program << 0 << false
                                         << false;
        QTest::newRow("-platform offscreen") << x11 << QStringList{u"rururarezov"_s, u"-platform"_s, u"offscreen"_s} << 0
                                             << false << false;
        QTest::newRow("no DISPLAY") << QStringList() << program << 0 << false << false;
        // Named by the user: Qt's own choice.
        QTest::newRow("QT_QUICK_BACKEND") << (x11 + QStringList{u"QT_QUICK_BACKEND=software"_s}) << program << 0 << false
                                          << false;
        QTest::newRow("QSG_RHI_BACKEND") << (x11 + QStringList{u"QSG_RHI_BACKEND=opengl"_s}) << program << 0 << false
                                         << false;
    }
    void chooseBeforeApplication() {
        QFETCH(QStringList, environment);
        QFETCH(QStringList, arguments);
        QFETCH(int, direct);
        QFETCH(bool, software);
        QFETCH(bool, serverAsked);
        QProcessEnvironment env;
        for (const QString &entry : environment)
            env.insert(entry.section(u'=', 0, 0), entry.section(u'=', 1));
        QByteArray asked;
        const auto choice = SceneGraphChoice::chooseBeforeApplication(env, arguments, [&](const QByteArray &display) {
            asked = display;
            return direct < 0 ? std::nullopt : std::optional<bool>(direct == 1);
        });
        QCOMPARE(choice.has_value(), software);
        QCOMPARE(!asked.isEmpty(), serverAsked);
        if (serverAsked)
            QCOMPARE(asked, QByteArray(":99"));
        if (choice) {
            QCOMPARE(choice->api, QSGRendererInterface::Software);
            QVERIFY(!choice->reason.isEmpty());
        }
    }

    // The test's X server (Xvfb) renders nothing directly; a display that names no server
    // cannot be opened.
    void xServerOfTheTest() {
        if (QGuiApplication::platformName() != u"xcb"_s)
            RURU_SKIP_MISSING_PART(u"the X server (QT_QPA_PLATFORM=xcb)"_s);
        QCOMPARE(SceneGraphChoice::xServerRendersDirectly(qgetenv("DISPLAY")), std::optional<bool>(false));
        QCOMPARE(SceneGraphChoice::xServerRendersDirectly(":4093"), std::nullopt);
        // The choice made before the application stands: no renderer is asked for it.
        LogCapture logs;
        const SceneGraphChoice::Choice early{QSGRendererInterface::Software, u"made before"_s};
        QCOMPARE(SceneGraphChoice::apply(early).api, QSGRendererInterface::Software);
        QCOMPARE(logs.count(QtInfoMsg, u"scene graph: software (made before)"_s), 1);
        qunsetenv(SceneGraphChoice::updateIdleTimeVariable);
    }

    // The connection that asked the X server stays one of its clients until released: a server
    // left by its last client resets itself, dropping what was set on it, and the application's
    // connection made next would wait for the reset. On a server of the test's own that resets
    // (no -noreset), a mark set by a client that leaves after the question is still there for the
    // next connection; once the question's connection is released, the server left alone resets.
    void questionKeepsTheServerUntilReleased() {
        if (QStandardPaths::findExecutable(u"Xvfb"_s).isEmpty())
            RURU_SKIP_MISSING_PART(u"Xvfb"_s);
        QProcess xvfb;
        endWithStartingThread(xvfb);
        xvfb.start(u"Xvfb"_s, {u"-displayfd"_s, u"1"_s, u"-screen"_s, u"0"_s, u"640x480x24"_s, u"-nolisten"_s, u"tcp"_s});
        QVERIFY(xvfb.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(xvfb.canReadLine(), 30000);
        const QByteArray display = ':' + xvfb.readLine().trimmed();
        // What the server handles once a client has left: its reset, when no client is left.
        const auto settle = [] { QTest::qWait(300); };

        xcb_connection_t *marker = xcb_connect(display.constData(), nullptr);
        QVERIFY(!xcb_connection_has_error(marker));
        setMark(marker);
        QCOMPARE(SceneGraphChoice::xServerRendersDirectly(display), std::optional<bool>(false));
        xcb_disconnect(marker);
        settle();
        xcb_connection_t *application = xcb_connect(display.constData(), nullptr);
        QVERIFY(!xcb_connection_has_error(application));
        const bool keptWhileAsked = hasMark(application);

        SceneGraphChoice::releaseXServerProbe();
        xcb_disconnect(application);
        settle();
        xcb_connection_t *after = xcb_connect(display.constData(), nullptr);
        QVERIFY(!xcb_connection_has_error(after));
        const bool keptAfterRelease = hasMark(after);
        xcb_disconnect(after);
        stopProcess(xvfb);
        QVERIFY(keptWhileAsked);
        QVERIFY(!keptAfterRelease);
    }

    // On the test's X server (Xvfb, Mesa), with the windows' shared context the program asks
    // for: the renderer read is a software one, the choice is logged in one line, frames wait
    // for no idle time unless the environment gives one, and a window made after it is drawn by
    // the software scene graph.
    void realChoiceOnTheXServer() {
        if (QGuiApplication::platformName() != u"xcb"_s)
            RURU_SKIP_MISSING_PART(u"the X server's OpenGL (QT_QPA_PLATFORM=xcb)"_s);
        for (const char *name : {"QT_QUICK_BACKEND", "QMLSCENE_DEVICE", "QSG_RHI_BACKEND"})
            QVERIFY2(qEnvironmentVariableIsEmpty(name), name);
        const QString renderer = SceneGraphChoice::openGLRenderer();
        QVERIFY2(SceneGraphChoice::isSoftwareRasteriser(renderer), qPrintable(renderer));
        QVERIFY(QOpenGLContext::globalShareContext());
        // The frames' idle wait: one the environment gives stays, else there is none.
        qputenv(SceneGraphChoice::updateIdleTimeVariable, "7");
        SceneGraphChoice::apply();
        QCOMPARE(qgetenv(SceneGraphChoice::updateIdleTimeVariable), QByteArray("7"));
        qunsetenv(SceneGraphChoice::updateIdleTimeVariable);
        LogCapture logs;
        const SceneGraphChoice::Choice choice = SceneGraphChoice::apply();
        QCOMPARE(choice.api, QSGRendererInterface::Software);
        QCOMPARE(logs.count(QtInfoMsg, u"scene graph: software (OpenGL renderer "_s + renderer), 1);
        QCOMPARE(logs.count(QtInfoMsg, u"scene graph"_s), 1);
        QCOMPARE(qgetenv(SceneGraphChoice::updateIdleTimeVariable), QByteArray("0"));

        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nWindow { width: 400; height: 200; visible: true; color: \"white\"\n"
                          "  Rectangle { width: 100; height: 50; color: \"#ff0000\" } }",
                          QUrl(u"qrc:/tst_SceneGraphChoice.qml"_s));
        std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow *>(component.create()));
        QVERIFY2(window, qPrintable(component.errorString()));
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QCOMPARE(window->rendererInterface()->graphicsApi(), QSGRendererInterface::Software);
        const QImage drawn = window->grabWindow();
        QVERIFY(!drawn.isNull());
        QCOMPARE(drawn.pixelColor(10, 10), QColor(Qt::red));
        QCOMPARE(drawn.pixelColor(drawn.width() - 5, drawn.height() - 5), QColor(Qt::white));
    }
};

int main(int argc, char *argv[]) {
    // As the program's main: the windows share one OpenGL context, which the choice reads.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts, true);
    QGuiApplication app(argc, argv);
    TestSceneGraphChoice test;
    return MissingPart::exitCode(QTest::qExec(&test, argc, argv));
}
#include "tst_SceneGraphChoice.moc"
