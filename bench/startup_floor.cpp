// The floor of the start-up benchmark: a bare Qt Quick window, built like the program (same Qt,
// same graphics API, same build type) and doing nothing else.
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QUrl>

int main(int argc, char *argv[]) {
    QGuiApplication app(argc, argv);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QQmlApplicationEngine engine;
    engine.loadData("import QtQuick\nWindow { width: 960; height: 640; visible: true; title: \"RururarEzov floor\" }");
    return engine.rootObjects().isEmpty() ? 1 : app.exec();
}
