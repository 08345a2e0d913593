/*
 * Binds a video item to one source at a time, chosen from the handles and flags QML sets, and
 * draws that source's frames. The setters resolve weak models on the GUI thread and then pick the
 * location; when the scene graph needs a renderer or a node, the source is looked up in the SDK
 * thread while the caller waits. The result goes back to the GUI thread through a locked map and
 * queued timers, which hand the renderer to the SDK and set the readiness. A source that shows
 * nothing leads to a request for a new renderer after a growing delay. A repeating timer drives
 * the repaints.
 */
#include "CameraGui.h"

#include "core/call/CameraDummy.h"
#include "core/call/PatternRenderer.h"
#include "core/call/VideoFrameNode.h"
#include "model/call/CallModel.h"
#include "model/conference/ParticipantDeviceModel.h"
#include "model/media/SoundPlayerModel.h"
#include "model/core/CoreModel.h"
#include "tool/thread/Thread.h"

#include "sdk/Core.h"

#include <QMetaObject>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QThread>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(CameraGui)

namespace {
// The renderer each item's last creation got from the SDK (null when none).
QMap<const CameraGui *, QQuickFramebufferObject::Renderer *> gRenderers;
// Guards gRenderers, which is written where renderers are created and read or trimmed on the GUI
// thread.
QMutex gRenderersLock;
// GUI thread only.
int gPreviewUsers = 0;

// Runs the step in the SDK thread and waits for it; at once when already there or when the
// core owner does not exist. The SDK steps never wait for the GUI thread.
template <typename Step>
void inSdkAndWait(Step &&step) {
    const auto coreModel = CoreModel::getInstance();
    // A blocking queued call to the thread one is already in would deadlock, so that case runs the
    // step directly.
    if (!coreModel || coreModel->thread() == QThread::currentThread()) {
        step();
        return;
    }
    QMetaObject::invokeMethod(coreModel.get(), std::forward<Step>(step), Qt::BlockingQueuedConnection);
}

// Null when the core owner does not exist or has no core, so callers test the result before use.
std::shared_ptr<tavrel::Core> sdkCore() {
    const auto coreModel = CoreModel::getInstance();
    return coreModel ? coreModel->getCore() : nullptr;
}
} // namespace

CameraGui::CameraGui(QQuickItem *parent) : QQuickFramebufferObject(parent) {
    Thread::mustBeInMainThread(getClassName());
    // PatternRenderer::render() paints top-down and counts on this flip to appear upright.
    setMirrorVertically(true);
    // Integer division: 1000 / 30 gives a repaint every 33 ms.
    m_refreshTimer.setInterval(1000 / m_maxFps);
    connect(&m_refreshTimer, &QTimer::timeout, this, &QQuickItem::update, Qt::QueuedConnection);
    m_refreshTimer.start();
}

// The preview count is released here directly, not through setIsPreview(), so no signal leaves a
// dying item. Moving to None hands null to the current source while the members that name it still
// exist. Erasing the map entry keeps a later item at the same address from finding this one's
// renderer.
CameraGui::~CameraGui() {
    Thread::mustBeInMainThread(u"~"_s + getClassName());
    m_refreshTimer.stop();
    if (m_isPreview) {
        qInfo().noquote() << "[CameraGui] Deactivation";
        if (--gPreviewUsers == 0)
            enablePreview(false);
    }
    setWindowIdLocation(None);
    QMutexLocker locker(&gRenderersLock);
    gRenderers.remove(this);
}

// The third argument puts a literal %1 back into the text, so the result is itself a pattern:
// callers complete it with log().arg(message).
QString CameraGui::log() const {
    return u"[%1]: %2 %3"_s.arg(getClassName(), m_qmlName, u"%1"_s);
}

int CameraGui::previewUsers() {
    return gPreviewUsers;
}

// Returns once the SDK thread has applied the change. Without a core nothing happens, though the
// callers' count of users has already moved.
void CameraGui::enablePreview(bool enable) {
    inSdkAndWait([enable]() {
        if (const auto core = sdkCore())
            core->enableVideoPreview(enable);
    });
}

// Prefers the SDK's own renderer, then wraps a frame source in a PatternRenderer, and only then
// falls back to the empty one.
QQuickFramebufferObject::Renderer *CameraGui::createRenderer() const {
    Source source = lookUpSource(true);
    QQuickFramebufferObject::Renderer *renderer = source.renderer;
    if (!renderer && source.frames)
        renderer = new PatternRenderer(std::move(source.frames));
    // A PatternRenderer made above is recorded like an SDK renderer, while the fallback is
    // announced as null, so CameraDummy never reaches the SDK and the item counts as not ready.
    announceSource(renderer, renderer != nullptr);
    if (renderer)
        return renderer;
    return new CameraDummy();
}

CameraGui::Source CameraGui::lookUpSource(bool sdkRenderer) const {
    qInfo().noquote() << log().arg(u"CreateRenderer"_s);
    Source source;
    // The step gets copies of the members, so it reads nothing of the item from the SDK thread.
    // Only the result is captured by reference, which works because the call below waits until the
    // step has ended.
    const QString name = m_qmlName;
    const auto model = m_callModel;
    const auto deviceModel = m_deviceModel;
    const auto playerModel = m_playerModel;
    const WindowIdLocation location = m_windowIdLocation;
    // The engines of this SDK draw no video into a window id: the simulated one offers a test
    // pattern for the source instead, and the player its recording's decoded pictures, drawn by
    // a renderer of our own; the real engine offers none for calls, and the item falls back to
    // the empty renderer.
    inSdkAndWait([location, name, model, deviceModel, playerModel, sdkRenderer, &source]() {
        // With location None no branch matches and the source stays empty, which the callers
        // announce as not ready.
        if (location == CorePreview) {
            qInfo().noquote() << "[Camera] (" << name << ") Camera create from Preview";
            if (const auto core = sdkCore())
                source.frames = core->getVideoPreviewSource();
        } else if (location == Call) {
            // The model may have gone since it was bound; the lock then yields null and the source
            // stays empty.
            if (const auto call = model.lock()) {
                qInfo().noquote() << "[Camera] (" << name << ") Camera create from CallModel";
                if (const auto sdkCall = call->getCall())
                    source.frames = sdkCall->getRemoteVideoPattern();
            }
        } else if (location == ParticipantDevice) {
            const auto device = deviceModel.lock();
            if (const auto sdkDevice = device ? device->getDevice() : nullptr) {
                qInfo().noquote() << "[Camera] (" << name << ") Camera create from ParticipantDeviceModel";
                // With sdkRenderer false no native renderer is created, and the frames are asked
                // for straight away. With it true, frames are the second choice, so at most one of
                // the two is set.
                if (sdkRenderer)
                    source.renderer = static_cast<QQuickFramebufferObject::Renderer *>(sdkDevice->createNativeVideoWindowId());
                if (!source.renderer)
                    source.frames = sdkDevice->getVideoPattern();
            }
        } else if (location == Player) {
            if (const auto player = playerModel.lock()) {
                qInfo().noquote() << "[Camera] (" << name << ") Camera create from SoundPlayerModel";
                if (sdkRenderer)
                    source.renderer = static_cast<QQuickFramebufferObject::Renderer *>(player->createWindowId());
                if (!source.renderer)
                    source.frames = player->getVideoSource();
            }
        }
    });
    return source;
}

void CameraGui::announceSource(QQuickFramebufferObject::Renderer *renderer, bool shows) const {
    {
        // The lock covers just the write and is released before the GUI thread is told to read the
        // entry in refreshLastRenderer().
        QMutexLocker locker(&gRenderersLock);
        gRenderers[this] = renderer;
    }
    // createRenderer() is const in Qt's interface, but the item is needed as a non-const context
    // for the posted call and the timers.
    auto *self = const_cast<CameraGui *>(this);
    // Timers are started on the GUI thread, with the item as context: dropped if it goes first.
    QMetaObject::invokeMethod(
        self,
        [self, shows]() {
            QTimer::singleShot(1, self, &CameraGui::refreshLastRenderer);
            if (shows) {
                QTimer::singleShot(1, self, &CameraGui::markReady);
            } else {
                QTimer::singleShot(1, self, &CameraGui::markNotReady);
                QTimer::singleShot(retryDelayMs(self->m_failedAttempts), self, &CameraGui::requestNewRenderer);
            }
        },
        Qt::QueuedConnection);
    // Once per tile: the rebuilds that follow would repeat the line all call long.
    if (!shows && m_failedAttempts == 0)
        qInfo().noquote() << log().arg(u"(%1) Setting Camera to Dummy, %2"_s.arg(m_qmlName).arg(int(m_windowIdLocation)));
}

// False also when there is no window yet, a case isTextureProvider() has to tell apart by itself.
bool CameraGui::drawnWithOpenGL() const {
    const QQuickWindow *shownIn = window();
    const QSGRendererInterface *renderer = shownIn ? shownIn->rendererInterface() : nullptr;
    return renderer && renderer->graphicsApi() == QSGRendererInterface::OpenGL;
}

bool CameraGui::isTextureProvider() const {
    // Without a window the scene graph is not known yet: OpenGL's answer, as before.
    if (!window() || drawnWithOpenGL())
        return QQuickFramebufferObject::isTextureProvider();
    return false;
}

QSGNode *CameraGui::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) {
    if (drawnWithOpenGL())
        return QQuickFramebufferObject::updatePaintNode(oldNode, data);
    // The cast relies on the old node having been made by this same branch in an earlier call.
    auto *node = static_cast<VideoFrameNode *>(oldNode);
    if (!node) {
        // As Qt makes a renderer for OpenGL: once for the node, not while the item has no size.
        if (width() <= 0 || height() <= 0)
            return nullptr;
        node = new VideoFrameNode(window());
        // The frames are looked up once per node, so a source bound later is not drawn by this
        // node; the item has to be rebuilt for that. Passing false skips the SDK renderer, which
        // could not draw without OpenGL.
        m_frames = lookUpSource(false).frames;
        announceSource(nullptr, m_frames != nullptr);
    }
    QImage frame;
    QRectF target;
    // Each paint takes one frame from the source. Without a source the node is given a null image
    // and an empty target.
    if (m_frames) {
        frame = PatternRenderer::frameImage(*m_frames, m_frames->nextFrame());
        target = PatternRenderer::shownRect(*m_frames, frame.size(), size());
    }
    // The next frame comes with the item's own repaint timer.
    node->show(frame, target, QRectF(QPointF(0, 0), size()), m_frames && m_frames->isFed());
    return node;
}

// Brings the pointer recorded at creation over to the GUI thread, the one place where m_renderer
// is written, and hands it to the current source.
void CameraGui::refreshLastRenderer() {
    QMutexLocker locker(&gRenderersLock);
    m_renderer = gRenderers.value(this, nullptr);
    updateSDKRenderer();
}

void CameraGui::resetWindowId() {
    updateSDKRenderer(nullptr);
}

// The current location decides who receives the renderer. The preview and the call are only
// logged, while a device and a player are really given the pointer, null included.
void CameraGui::updateSDKRenderer(QQuickFramebufferObject::Renderer *renderer) {
    qInfo().noquote() << log().arg(u"Apply Qt Renderer to SDK %1"_s.arg(quintptr(renderer), 0, 16));
    const QString name = m_qmlName;
    switch (m_windowIdLocation) {
    case CorePreview:
        inSdkAndWait([name]() { qInfo().noquote() << "[Camera] (" << name << ") Camera to CorePreview"; });
        break;
    case Call: {
        const auto coreModel = CoreModel::getInstance();
        if (!m_callGui || !coreModel)
            break;
        // Posted without waiting; the step holds the model weakly and finds it gone if it went.
        QMetaObject::invokeMethod(
            coreModel.get(),
            [name, model = m_callModel]() {
                if (model.lock())
                    qInfo().noquote() << "[Camera] (" << name << ") Camera to CallModel";
            },
            Qt::AutoConnection);
        break;
    }
    case ParticipantDevice: {
        const auto coreModel = CoreModel::getInstance();
        if (!m_deviceGui || !coreModel)
            break;
        // Runs at once when already in the SDK thread and is queued otherwise. Steps posted to the
        // same object keep their order, so a null handed over first is applied before the renderer
        // that follows.
        QMetaObject::invokeMethod(
            coreModel.get(),
            [name, model = m_deviceModel, renderer]() {
                const auto device = model.lock();
                if (const auto sdkDevice = device ? device->getDevice() : nullptr) {
                    qInfo().noquote() << "[Camera] (" << name << ") Camera to ParticipantDevice";
                    sdkDevice->setNativeVideoWindowId(renderer);
                }
            },
            Qt::AutoConnection);
        break;
    }
    case Player: {
        const auto coreModel = CoreModel::getInstance();
        if (!m_playerGui || !coreModel)
            break;
        QMetaObject::invokeMethod(
            coreModel.get(),
            [name, model = m_playerModel, renderer]() {
                if (const auto player = model.lock()) {
                    qInfo().noquote() << "[Camera] (" << name << ") Camera to SoundPlayer";
                    player->setWindowId(renderer);
                }
            },
            Qt::AutoConnection);
        break;
    }
    default:
        break;
    }
}

// The first match wins: player, preview, call, then a remote device. A local device shows the
// camera preview instead of a stream of its own, and so does an item with nothing bound.
void CameraGui::updateWindowIdLocation() {
    if (m_playerGui)
        setWindowIdLocation(Player);
    else if (m_isPreview)
        setWindowIdLocation(CorePreview);
    else if (m_callGui)
        setWindowIdLocation(Call);
    else if (m_deviceGui && !m_deviceIsLocal)
        setWindowIdLocation(ParticipantDevice);
    else
        setWindowIdLocation(CorePreview);
}

void CameraGui::setWindowIdLocation(WindowIdLocation location) {
    if (m_windowIdLocation == location)
        return;
    qInfo().noquote() << log().arg(u"Update Window Id location from %1 to %2"_s.arg(int(m_windowIdLocation)).arg(int(location)));
    // Must come before the location changes, since updateSDKRenderer() finds the source to detach
    // through the old value. The call after the change then hands the last renderer to the new
    // source.
    resetWindowId();
    m_windowIdLocation = location;
    updateSDKRenderer();
}

// The old handle is disconnected before it is overwritten, otherwise its later destruction would
// clear the new binding. callGuiChanged is emitted before the location is updated, so its
// receivers still see the previous one.
void CameraGui::setCallGui(CallGui *call) {
    if (m_callGui == call)
        return;
    if (m_callGui) {
        if (CallCore *core = m_callGui->getCore())
            disconnect(core, &CallCore::stateChanged, this, &CameraGui::callStateChanged);
        disconnect(m_callGui, &QObject::destroyed, this, &CameraGui::removeCallGui);
    }
    m_callGui = call;
    m_callModel.reset();
    if (call) {
        if (CallCore *core = call->getCore()) {
            connect(core, &CallCore::stateChanged, this, &CameraGui::callStateChanged);
            m_callModel = core->getModel();
        }
        connect(call, &QObject::destroyed, this, &CameraGui::removeCallGui);
    }
    qInfo().noquote() << log().arg(u"Set Call %1"_s.arg(quintptr(call), 0, 16));
    emit callGuiChanged(call);
    updateWindowIdLocation();
}

void CameraGui::removeCallGui() {
    m_callGui = nullptr;
    m_callModel.reset();
    setWindowIdLocation(None);
}

void CameraGui::setParticipantDeviceGui(ParticipantDeviceGui *device) {
    if (m_deviceGui == device)
        return;
    if (m_deviceGui)
        disconnect(m_deviceGui, &QObject::destroyed, this, &CameraGui::removeParticipantDeviceGui);
    m_deviceGui = device;
    m_deviceModel.reset();
    // Whether the device is local is read once, at binding; a handle without a core counts as
    // remote and has no model, so the lookup finds nothing.
    m_deviceIsLocal = false;
    if (device) {
        if (ParticipantDeviceCore *core = device->getCore()) {
            m_deviceModel = core->getModel();
            m_deviceIsLocal = core->isLocal();
        }
        connect(device, &QObject::destroyed, this, &CameraGui::removeParticipantDeviceGui);
    }
    qInfo().noquote() << log().arg(u"Set Device %1"_s.arg(quintptr(device), 0, 16));
    emit participantDeviceGuiChanged(device);
    updateWindowIdLocation();
}

void CameraGui::removeParticipantDeviceGui() {
    m_deviceGui = nullptr;
    m_deviceModel.reset();
    m_deviceIsLocal = false;
    // Falls back to whatever is still bound: with a call set the item moves to Call, with nothing
    // left to CorePreview.
    updateWindowIdLocation();
}

void CameraGui::setPlayerGui(SoundPlayerGui *player) {
    if (m_playerGui == player)
        return;
    if (m_playerGui)
        disconnect(m_playerGui, &QObject::destroyed, this, &CameraGui::removePlayerGui);
    // The core is tracked apart from the handle because modelRebuilt is connected to it and has to
    // be disconnected from that same object.
    if (m_playerCore)
        disconnect(m_playerCore, &SoundPlayerCore::modelRebuilt, this, &CameraGui::onPlayerRebuilt);
    m_playerGui = player;
    m_playerCore = player ? player->getCore() : nullptr;
    m_playerModel = m_playerCore ? m_playerCore->getModel() : nullptr;
    if (player)
        connect(player, &QObject::destroyed, this, &CameraGui::removePlayerGui);
    if (m_playerCore)
        connect(m_playerCore, &SoundPlayerCore::modelRebuilt, this, &CameraGui::onPlayerRebuilt);
    qInfo().noquote() << log().arg(u"Set Player %1"_s.arg(quintptr(player), 0, 16));
    emit playerGuiChanged(player);
    updateWindowIdLocation();
}

void CameraGui::removePlayerGui() {
    if (m_playerCore)
        disconnect(m_playerCore, &SoundPlayerCore::modelRebuilt, this, &CameraGui::onPlayerRebuilt);
    m_playerGui = nullptr;
    m_playerCore = nullptr;
    m_playerModel.reset();
    setWindowIdLocation(None);
}

// The player core has a new model: it gets the renderer the old one had.
void CameraGui::onPlayerRebuilt() {
    m_playerModel = m_playerCore ? m_playerCore->getModel() : nullptr;
    // The location has not changed, so setWindowIdLocation() would return early; the renderer is
    // handed to the new model directly.
    if (m_windowIdLocation == Player)
        updateSDKRenderer();
}

void CameraGui::setIsPreview(bool isPreview) {
    if (m_isPreview == isPreview)
        return;
    // Set before updateWindowIdLocation(), which reads it. With two preview items the count goes
    // 0, 1, 2 and only the first step turns the preview on; on the way back only the step from 1
    // to 0 turns it off.
    m_isPreview = isPreview;
    qInfo().noquote() << "[CameraGui]" << (isPreview ? "Activation" : "Deactivation");
    // Counted: one item leaving the preview does not turn it off for another.
    if (isPreview ? gPreviewUsers++ == 0 : --gPreviewUsers == 0)
        enablePreview(isPreview);
    updateWindowIdLocation();
    update();
    emit isPreviewChanged(isPreview);
}

// Announces real changes only, so rebuilds that end in the same state do not signal QML again.
void CameraGui::setIsReady(bool isReady) {
    if (m_isReady == isReady)
        return;
    qInfo().noquote() << log().arg(u"Set IsReady %1"_s.arg(isReady ? u"true"_s : u"false"_s));
    m_isReady = isReady;
    emit isReadyChanged(isReady);
}

void CameraGui::setQmlName(const QString &name) {
    if (m_qmlName == name)
        return;
    m_qmlName = name;
    emit qmlNameChanged();
}

// A preview item that is still not ready when its call connects asks at once instead of sitting
// out its back-off, which after four failures is 16 s.
void CameraGui::callStateChanged(TavrelEnums::CallState state) {
    if (state == TavrelEnums::CallState::Connected && m_windowIdLocation == CorePreview && !m_isReady) {
        qInfo().noquote() << log().arg(u"Request new renderer because of not being Ready on CallState as Connected"_s);
        emit requestNewRenderer();
    }
}

// 0 failures give 1000 ms, 1 gives 2000, 4 give 16000, and 5 or more give 30000. The early return
// also keeps a large count from overflowing the shift.
int CameraGui::retryDelayMs(int failedAttempts) {
    if (failedAttempts <= 0)
        return 1000;
    if (failedAttempts >= 5) // 32 s and more are held at the ceiling
        return kMaxRetryDelayMs;
    return std::min(kMaxRetryDelayMs, 1000 << failedAttempts);
}

void CameraGui::setFailedAttempts(int attempts) {
    // Clamped before the comparison, so setting -3 on an item at 0 emits nothing. A retry timer
    // already running keeps the delay it was started with.
    attempts = std::max(0, attempts);
    if (m_failedAttempts == attempts)
        return;
    m_failedAttempts = attempts;
    emit failedAttemptsChanged();
}
