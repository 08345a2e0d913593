// Chooses how Qt Quick draws the windows, before the first one is made: the OpenGL scene graph on a
// graphics card, the software one where OpenGL itself is drawn by the processor; main thread.
#pragma once

#include <QSGRendererInterface>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QProcessEnvironment;

class SceneGraphChoice {
public:
    SceneGraphChoice() = delete;

    struct Choice {
        QSGRendererInterface::GraphicsApi api = QSGRendererInterface::OpenGL;
        // What the choice rests on, for the start's log: the OpenGL renderer read, or why none was.
        QString reason;
    };

    // OpenGL drawn by a software rasteriser (Mesa's llvmpipe, softpipe or swrast, as under Xvfb
    // and most remote desktops) redraws the whole window for every frame, a blink of the text
    // cursor too; the software scene graph redraws only what changed. It draws no shader effect
    // (the screens leave their soft shadows out there and show pictures and video square); the
    // video item hands its frames over as pictures there. A graphics card keeps OpenGL. A scene
    // graph the user names in the environment (QT_QUICK_BACKEND, QMLSCENE_DEVICE,
    // QSG_RHI_BACKEND) is left to Qt, as is a platform where no OpenGL context can be made (Qt
    // draws in software there itself). A platform that shows no window (offscreen, minimal)
    // keeps OpenGL without the cost of asking. renderer gives the OpenGL renderer's name, empty
    // when no context could be made; it is asked only when the answer counts.
    static Choice choose(const QProcessEnvironment &environment, const QString &platform,
                         const std::function<QString()> &renderer);

    // Before the application object, from the environment, the command line and the display
    // alone: software where the program will open an X server that offers no direct rendering
    // (directRendering false: neither DRI3, DRI2 nor the NVIDIA driver's GLX, as with Xvfb, Xvnc
    // and xrdp), on which OpenGL can only be drawn by the processor. Then no OpenGL context is
    // needed at all, not even the windows' shared one (about 60 MiB and a thread a core of the
    // software rasteriser). Nothing is decided on any other platform, on a display that
    // cannot be opened (directRendering empty) or that renders directly, or where the
    // environment names the scene graph: choose() decides after the application object.
    // directRendering is asked with the X display's name only when the answer counts.
    static std::optional<Choice> chooseBeforeApplication(
        const QProcessEnvironment &environment, const QStringList &arguments,
        const std::function<std::optional<bool>(const QByteArray &display)> &directRendering);
    // Whether the X server of the display offers direct rendering; empty when it cannot be opened.
    // The connection that asked stays open until releaseXServerProbe() (apply() calls it): an X
    // server resets itself when its last client leaves, and where the program is its only client
    // (Xvfb, a kiosk's bare server) the application's own connection waited 30 to 35 ms for that
    // reset, which also drops what was set on the server (properties, keyboard settings).
    static std::optional<bool> xServerRendersDirectly(const QByteArray &display);
    // Closes the connection xServerRendersDirectly() left open; nothing when none is.
    static void releaseXServerProbe();

    // The choice for this process, made and logged (one line); needs the application object, and
    // must run before the first Qt Quick window. A choice made before the application object
    // stands (no renderer is asked), and the connection that asked the X server is closed. With the software scene graph a frame asked for starts
    // without Qt's idle wait, unless the environment sets one (updateIdleTimeVariable).
    static Choice apply(const std::optional<Choice> &madeBeforeApplication = std::nullopt);
    static constexpr const char *updateIdleTimeVariable = "QT_QPA_UPDATE_IDLE_TIME";

    static bool isSoftwareRasteriser(const QString &renderer);

    // The name of the OpenGL renderer, read from the context the application already made for
    // its windows to share (Qt::AA_ShareOpenGLContexts), else from one of its own; empty when no
    // context could be made current.
    static QString openGLRenderer();
};
