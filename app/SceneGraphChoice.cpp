#include "app/SceneGraphChoice.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QProcessEnvironment>
#include <QQuickWindow>
#include <QRegularExpression>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

using namespace Qt::StringLiterals;

namespace {
// The variables through which the user names the scene graph; Qt's own choice then stands.
const QStringList NamingVariables = {u"QT_QUICK_BACKEND"_s, u"QMLSCENE_DEVICE"_s, u"QSG_RHI_BACKEND"_s};

// True when the start will surely open the X11 platform: named by "-platform" (or "--platform")
// or QT_QPA_PLATFORM, or with neither, in a session that offers no Wayland display (Qt may
// prefer Wayland there).
bool opensX11(const QProcessEnvironment &environment, const QStringList &arguments) {
    QString names;
    for (qsizetype i = 1; i + 1 < arguments.size(); ++i)
        if (arguments.at(i) == u"-platform"_s || arguments.at(i) == u"--platform"_s)
            names = arguments.at(i + 1);
    if (names.isEmpty())
        names = environment.value(u"QT_QPA_PLATFORM"_s);
    if (!names.isEmpty())
        return names.section(u';', 0, 0).section(u':', 0, 0).trimmed().toLower() == u"xcb"_s;
    return environment.value(u"WAYLAND_DISPLAY"_s).isEmpty() &&
           environment.value(u"XDG_SESSION_TYPE"_s).toLower() != u"wayland"_s;
}

// The connection of the last question to an X server, kept until the application object has its
// own (main thread, as every caller).
xcb_connection_t *heldProbe = nullptr;
} // namespace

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
    for (const QString &name : NamingVariables)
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

std::optional<SceneGraphChoice::Choice> SceneGraphChoice::chooseBeforeApplication(
    const QProcessEnvironment &environment, const QStringList &arguments,
    const std::function<std::optional<bool>(const QByteArray &display)> &directRendering) {
    for (const QString &name : NamingVariables)
        if (!environment.value(name).isEmpty())
            return std::nullopt;
    const QByteArray display = environment.value(u"DISPLAY"_s).toLocal8Bit();
    if (display.isEmpty() || !opensX11(environment, arguments) || !directRendering)
        return std::nullopt;
    const std::optional<bool> direct = directRendering(display);
    if (!direct || *direct)
        return std::nullopt;
    return Choice{QSGRendererInterface::Software,
                  u"the X server offers no direct rendering: OpenGL would draw in software"_s};
}

std::optional<bool> SceneGraphChoice::xServerRendersDirectly(const QByteArray &display) {
    int screen = 0;
    xcb_connection_t *connection = xcb_connect(display.constData(), &screen);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return std::nullopt;
    }
    // DRI3 and DRI2 are how Mesa's drivers reach a card; the NVIDIA driver brings its own GLX.
    // The three questions go out together: one round trip.
    const char *const extensions[] = {"DRI3", "DRI2", "NV-GLX"};
    xcb_query_extension_cookie_t asked[3];
    for (int i = 0; i < 3; ++i)
        asked[i] = xcb_query_extension(connection, uint16_t(std::strlen(extensions[i])), extensions[i]);
    bool direct = false;
    for (const xcb_query_extension_cookie_t &cookie : asked) {
        xcb_query_extension_reply_t *reply = xcb_query_extension_reply(connection, cookie, nullptr);
        direct = direct || (reply && reply->present);
        std::free(reply);
    }
    releaseXServerProbe();
    heldProbe = connection;
    return direct;
}

void SceneGraphChoice::releaseXServerProbe() {
    if (heldProbe)
        xcb_disconnect(heldProbe);
    heldProbe = nullptr;
}

SceneGraphChoice::Choice SceneGraphChoice::apply(const std::optional<Choice> &madeBeforeApplication) {
    // The application's own connection to the X server is made by now.
    releaseXServerProbe();
    const Choice choice = madeBeforeApplication ? *madeBeforeApplication
                                                : choose(QProcessEnvironment::systemEnvironment(),
                                                         QGuiApplication::platformName(), openGLRenderer);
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
