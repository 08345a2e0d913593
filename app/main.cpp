// The process entry: forwards a later start's command line, or starts the softphone and runs it.
#include "app/App.h"
#include "app/DisplayCheck.h"
#include "app/EarlyAnswer.h"
#include "app/SceneGraphChoice.h"
#include "app/StartHeap.h"
#include "sdk/Factory.h"
#include "sdk/ThreadResources.h"
#include "tool/logger/StartupTrace.h"

#include <QProcessEnvironment>
#include <QSurfaceFormat>
#include <clocale>
#include <csignal>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[]) {
    // Help, version and a missing display are answered before anything starts.
    if (const std::optional<int> answered = EarlyAnswer::answer(argc, argv))
        return *answered;
    // Before anything uses OpenSSL: Qt's network threads may still end while the process exits.
    tavrel::keepThreadCleanupThroughExit();
    StartupTrace::start();
    StartHeap::widen();
    // Everything up to the application object is process-wide and must precede any Qt object.
    // An X server without direct rendering can only have OpenGL drawn by the processor: the
    // windows are drawn by the software scene graph then, and no OpenGL context is made, not
    // even the shared one, which Qt makes with the application object when asked to share.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const std::optional<SceneGraphChoice::Choice> drawnInSoftware = SceneGraphChoice::chooseBeforeApplication(
        QProcessEnvironment::systemEnvironment(), arguments, SceneGraphChoice::xServerRendersDirectly);
    if (drawnInSoftware) {
        qDebug().noquote() << "[Main] Drawing in software: no OpenGL context to share";
    } else {
        qDebug().noquote() << "[Main] Setting ShareOpenGLContexts";
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts, true);
    }
    qDebug().noquote() << "[Main] Disabling VSync";
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setSwapInterval(0);
    QSurfaceFormat::setDefaultFormat(format);
    // Qt 6.4 would pick its GStreamer media backend, which needs plugins a desktop may lack; the
    // FFmpeg one ships with Qt and plays the voicemail inbox's streamed messages.
    if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    qDebug().noquote() << "[Main] Setting application to UTF8";
    setlocale(LC_CTYPE, ".UTF8");

    // The program talks SIP on the network; only tests run their cores on the simulated engine.
    tavrel::Factory::get()->setDefaultEngine("real");

    StartupTrace::mark("process-wide options");
    qDebug().noquote() << "[Main] Creating application";
    // May end the process on the spot: no session bus, a bad command line, a display that cannot
    // be opened.
    QSharedPointer<App> app;
    App::setStartWorkAside(true);
    {
        const DisplayCheck::AbortGuard noDisplay(argc, argv);
        app = QSharedPointer<App>::create(argc, argv);
    }

    if (app->isSecondary() && !App::isTestInstance()) {
        qDebug().noquote() << "[Main] Sending command from secondary application";
        const bool taken = app->sendCommand(true);
        qInfo().noquote() << "[Main] Running secondary app success. Kill it now.";
        app->clean();
        app.reset();
        // The running instance refused the command, or none took it: said on the error output.
        return taken ? 0 : 1;
    }

    StartupTrace::mark("application object");
    // Before the first window, which the start-up job makes.
    const SceneGraphChoice::Choice drawing = SceneGraphChoice::apply(drawnInSoftware);
    StartupTrace::mark(drawing.api == QSGRendererInterface::Software ? "scene graph chosen: software"
                                                                     : "scene graph chosen: OpenGL");
    qDebug().noquote() << "[Main] Initializing core for primary application";
    app->initCore();
    StartupTrace::mark("start-up job");
    qDebug().noquote() << "[Main] Preparing application's connections";
    app->setSelf(QSharedPointer<App>(app));
    qDebug().noquote() << "[Main] Sending command from primary application";
    app->sendCommand(true);
    qInfo().noquote() << "[Main] Running application";
    const int code = QApplication::exec();

    const QString line = u"[Main] Exiting app with the code : %1"_s.arg(code);
    // An interrupt (Ctrl-C in the terminal) is the user's own way to end: nothing to warn of.
    if (code != 0 && code != SIGINT)
        qWarning().noquote() << line;
    else
        qInfo().noquote() << line;
    app->clean();
    app.reset();
    return code;
}
