// The floor of the start-up benchmark: a bare Qt Quick window with one focused text field,
// built like the program (same Qt, same build type) and doing nothing else, drawn by the scene
// graph its one argument names: "opengl" (the default) or "software", the two the program
// chooses between. It reports its first frame that shows the field focused on standard error,
// as the program's start-up trace reports its sign-in page.
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QUrl>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>

int main(int argc, char *argv[]) {
    // The benchmark ends each start with an interrupt, as it ends the program's; a shell that
    // started the benchmark in the background left interrupts ignored, which a child inherits.
    std::signal(SIGINT, SIG_DFL);
    const bool software = argc > 1 && std::strcmp(argv[1], "software") == 0;
    QGuiApplication app(argc, argv);
    QQuickWindow::setGraphicsApi(software ? QSGRendererInterface::Software : QSGRendererInterface::OpenGL);
    QQmlApplicationEngine engine;
    engine.loadData("import QtQuick\nWindow { width: 960; height: 640; visible: true; title: \"RururarEzov floor\"\n"
                    "TextInput { objectName: \"usernameField\"; width: 200; height: 30; focus: true } }");
    if (engine.rootObjects().isEmpty())
        return 1;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    static std::atomic_bool focused{false};
    static std::atomic_bool inFrame{false};
    static std::atomic_bool reported{false};
    const auto check = [window] {
        if (window->activeFocusItem() && window->activeFocusItem()->objectName() == QLatin1String("usernameField"))
            focused = true;
    };
    QObject::connect(window, &QQuickWindow::activeFocusItemChanged, window, check);
    QObject::connect(window, &QQuickWindow::afterSynchronizing, window, [] { inFrame = focused.load(); },
                     Qt::DirectConnection);
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [] {
        if (inFrame && !reported.exchange(true)) {
            std::fputs("startup: sign-in page shown, user name focused\n", stderr);
            std::fflush(stderr);
        }
    }, Qt::DirectConnection);
    check();
    // As the program does with its window: the focus shows only in an active window.
    window->requestActivate();
    return app.exec();
}
