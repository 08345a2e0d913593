// The floor of the start-up benchmark: a bare Qt Quick window with one focused text field,
// built like the program (same Qt, same build type) and doing nothing else, drawn by the scene
// graph its first argument names: "opengl" (the default) or "software", the two the program
// chooses between, 960 x 640 or as wide and high as the next two arguments say. It reports its
// first frame that shows the field focused on standard error, as the program's start-up trace
// reports its sign-in page.
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char *argv[]) {
    // The benchmark ends each start with an interrupt, as it ends the program's; a shell that
    // started the benchmark in the background left interrupts ignored, which a child inherits.
    std::signal(SIGINT, SIG_DFL);
    const bool software = argc > 1 && std::strcmp(argv[1], "software") == 0;
    const int width = argc > 3 ? std::max(100, std::atoi(argv[2])) : 960;
    const int height = argc > 3 ? std::max(100, std::atoi(argv[3])) : 640;
    QGuiApplication app(argc, argv);
    QQuickWindow::setGraphicsApi(software ? QSGRendererInterface::Software : QSGRendererInterface::OpenGL);
    QQmlApplicationEngine engine;
    engine.loadData(QStringLiteral("import QtQuick\nWindow { width: %1; height: %2; visible: true; title: \"RururarEzov floor\"\n"
                                   "TextInput { objectName: \"usernameField\"; width: 200; height: 30; focus: true } }")
                        .arg(width)
                        .arg(height)
                        .toUtf8());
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
