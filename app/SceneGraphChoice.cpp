#include "app/SceneGraphChoice.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QProcessEnvironment>
#include <QQuickWindow>
#include <QRegularExpression>

#include <memory>

using namespace Qt::StringLiterals;

bool SceneGraphChoice::isSoftwareRasteriser(const QString &renderer) {
    // Mesa's names, alone or after "Gallium 0.4 on": "llvmpipe (LLVM 15.0.6, 256 bits)",
    // "softpipe", "Software Rasterizer" (swrast). A virtual machine's "SVGA3D" or "virgl" passes
    // the drawing to the host's card.
    static const QRegularExpression software(uR"(\b(llvmpipe|softpipe|swrast)\b|^software rasterizer\b)"_s,
                                             QRegularExpression::CaseInsensitiveOption);
    return software.match(renderer.trimmed()).hasMatch();
}

SceneGraphChoice::Choice SceneGraphChoice::choose(const QProcessEnvironment &environment, const QString &platform,
                                                  const std::function<QString()> &renderer) {
    for (const QString &name : {u"QT_QUICK_BACKEND"_s, u"QMLSCENE_DEVICE"_s, u"QSG_RHI_BACKEND"_s})
        if (!environment.value(name).isEmpty())
            return {QSGRendererInterface::OpenGL, u"%1 names the scene graph"_s.arg(name)};
    if (platform == u"offscreen"_s || platform == u"minimal"_s)
        return {QSGRendererInterface::OpenGL, u"the %1 platform shows no window"_s.arg(platform)};
    const QString name = renderer ? renderer() : QString();
    if (name.isEmpty())
        return {QSGRendererInterface::OpenGL, u"no OpenGL context to read the renderer from"_s};
    if (isSoftwareRasteriser(name))
        return {QSGRendererInterface::Software, u"OpenGL renderer %1 draws in software"_s.arg(name)};
    return {QSGRendererInterface::OpenGL, u"OpenGL renderer %1"_s.arg(name)};
}

QString SceneGraphChoice::openGLRenderer() {
    // The shared context costs nothing more to ask; making a context of our own is most of the
    // probe's cost (about 17 ms on llvmpipe).
    QOpenGLContext *context = QOpenGLContext::globalShareContext();
    std::unique_ptr<QOpenGLContext> own;
    if (!context) {
        own = std::make_unique<QOpenGLContext>();
        if (!own->create())
            return {};
        context = own.get();
    }
    QOffscreenSurface surface;
    surface.setFormat(context->format());
    surface.create();
    if (!surface.isValid() || !context->makeCurrent(&surface))
        return {};
    const auto *name = reinterpret_cast<const char *>(context->functions()->glGetString(GL_RENDERER));
    const QString renderer = name ? QString::fromLatin1(name) : QString();
    context->doneCurrent();
    return renderer;
}

SceneGraphChoice::Choice SceneGraphChoice::apply() {
    const Choice choice = choose(QProcessEnvironment::systemEnvironment(), QGuiApplication::platformName(),
                                 openGLRenderer);
    // Otherwise the OpenGL asked for before stays, and a scene graph named in the environment in
    // charge (the tests draw some windows in software that way).
    if (choice.api == QSGRendererInterface::Software) {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        // A window's frame asked for starts 5 ms later by Qt's default (QT_QPA_UPDATE_IDLE_TIME,
        // read at the first request). The software scene graph waits for no vertical sync and
        // draws only what changed, on the GUI thread: the frame starts at once, and a keystroke
        // shows 5 ms sooner. A time set in the environment stays.
        if (!qEnvironmentVariableIsSet(updateIdleTimeVariable))
            qputenv(updateIdleTimeVariable, "0");
    }
    qInfo().noquote() << u"[SceneGraphChoice] scene graph: %1 (%2)"_s.arg(
        choice.api == QSGRendererInterface::Software ? u"software"_s : u"OpenGL"_s, choice.reason);
    return choice;
}
