#include "QmlTestSetup.h"

#include "FrameWait.h"
#include "ImageDiff.h"
#include "TestRole.h"
#include "TestSettingsModel.h"

#include "app/App.h"
#include "core/setting/SettingsCore.h"
#include "model/core/CoreModel.h"
#include "tests/support/SceneFrames.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

namespace {
// Image, AnimatedImage and BorderImage hold their pictures in the cache until they go: each
// item shown in the window, and each one it holds (a closed popup's items are off the tree of
// shown items).
void releasePictures(QQuickWindow *window) {
    QList<QQuickItem *> items = window->findChildren<QQuickItem *>();
    for (QList<QQuickItem *> shown{window->contentItem()}; !shown.isEmpty();) {
        QQuickItem *item = shown.takeLast();
        items.append(item);
        shown.append(item->childItems());
    }
    for (QQuickItem *item : std::as_const(items))
        if (item->inherits("QQuickImageBase"))
            item->setProperty("source", QUrl());
}
} // namespace

void QmlTestSetup::applicationAvailable() {
    App::initCppInterfaces();
    if (qEnvironmentVariableIsSet("RURU_QML_CORE_OWNER")) {
        m_sdkThread.start();
        m_coreModel = CoreModel::create(QString(), &m_sdkThread);
    }
}

void QmlTestSetup::cleanupTestCase() {
    if (!m_sdkThread.isRunning())
        return;
    // The owner goes with its thread.
    m_sdkThread.quit();
    m_sdkThread.wait();
}

void QmlTestSetup::qmlEngineAvailable(QQmlEngine *engine) {
    engine->addImportPath(u"qrc:/qt/qml"_qs);
    // Qt Quick Test closes the file's windows once its tests are done, which the engine's quit
    // tells. A picture still in Qt Quick's pixmap cache then would keep the texture the software
    // scene graph made for it: the images let their pictures go and the cache drops them while
    // the windows still draw.
    connect(engine, &QQmlEngine::quit, this, [] {
        for (QWindow *window : QGuiApplication::topLevelWindows())
            if (auto *quickWindow = qobject_cast<QQuickWindow *>(window)) {
                releasePictures(quickWindow);
                if (quickWindow->isExposed())
                    SceneFrames::dropCachedPictures(quickWindow);
            }
    });
    App::initQmlEngine(engine);
    // Where the tests write their renders, and where the reference pictures are kept.
    const QString renders = qEnvironmentVariable("RURU_RENDER_DIR", QDir::tempPath() + u"/renders"_qs);
    QDir().mkpath(renders);
    engine->rootContext()->setContextProperty(u"renderDir"_qs, renders);
    engine->rootContext()->setContextProperty(u"referenceDir"_qs, qEnvironmentVariable("RURU_REFERENCE_DIR"));
    engine->rootContext()->setContextProperty(u"imageDiff"_qs, new ImageDiff(engine));
    // TestCase's waitForRendering, without its race with the render thread.
    engine->rootContext()->setContextProperty(u"frames"_qs, new FrameWait(engine));
    // Shows a role with its features on RoleCpp, as the role cache would at start.
    engine->rootContext()->setContextProperty(u"testRole"_qs, new TestRole(engine));
    engine->rootContext()->setContextProperty(u"adoptRenders"_qs, qEnvironmentVariableIsSet("RURU_ADOPT_RENDERS"));
    // A settings object of the real class, without a settings model behind it, that the
    // settings-bound controls write into.
    engine->rootContext()->setContextProperty(u"testSettings"_qs, new SettingsCore(engine));
    // Plays the settings model's part for the settings objects that ask it to.
    engine->rootContext()->setContextProperty(u"testSettingsModel"_qs, new TestSettingsModel(engine));
}
