// The harness's check that leak detection holds for a screen: this program shows a scene of its
// own (a clipped rectangle holding a picture from a file, so that Qt Quick caches the picture and
// makes the scene graph's batch roots), and with the argument "leak" it then takes its item out
// of the window and drops it without deleting it. Without the argument it must end free of leak
// reports, so that the other run's report is the item's. With it, it must end with one: the
// suppressions of Qt Quick's frames (its pixmap cache, its scene graph's textures and batch roots)
// leave a leaked item of ours reported.
#include "tests/support/SceneFrames.h"

#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QUrl>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

const char kScene[] = R"(import QtQuick
Rectangle {
    property url picture
    width: 120; height: 80; color: "white"; clip: true
    Rectangle {
        x: 10; y: 10; width: 100; height: 60; color: "navy"; clip: true; rotation: 5
        Image { anchors.fill: parent; source: picture }
    }
}
)";

} // namespace

int main(int argc, char *argv[]) {
    const bool leak = argc > 1 && std::strcmp(argv[1], "leak") == 0;
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("picture.png"));
    QImage image(64, 48, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::darkGreen);
    if (!dir.isValid() || !image.save(picture))
        return 2;

    auto window = std::make_unique<QQuickWindow>();
    window->resize(160, 120);
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(kScene, QUrl(QStringLiteral("qrc:/leakcheck/Scene.qml")));
    auto *item = qobject_cast<QQuickItem *>(
        component.createWithInitialProperties({{QStringLiteral("picture"), QUrl::fromLocalFile(picture)}}));
    if (!item) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 2;
    }
    item->setParentItem(window->contentItem());
    window->show();
    if (!SceneFrames::waitForNextFrame(window.get(), 20000))
        return 3;

    item->setParentItem(nullptr);
    if (leak)
        std::puts("the scene's item is dropped undeleted; the leak checker must fail this program at exit");
    else
        delete item;
    item = nullptr;
    if (!SceneFrames::dropCachedPictures(window.get(), 20000))
        return 3;
    window.reset();
    return 0;
}
