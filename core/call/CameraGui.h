// The QML item that shows the video of the SDK: the local camera preview, a call's remote video, a conference device's or a player's; GUI thread (renderers made on the render thread).
#pragma once

#include "core/call/CallGui.h"
#include "core/conference/ParticipantDeviceGui.h"
#include "core/media/SoundPlayerGui.h"
#include "tool/enum/TavrelEnums.h"
#include "tool/thread/AbstractObject.h"

#include <QMap>
#include <QMutex>
#include <QPointer>
#include <QQuickFramebufferObject>
#include <QString>
#include <QTimer>
#include <memory>

namespace tavrel {
class VideoPattern;
}
class CallModel;
class ParticipantDeviceModel;
class SoundPlayerModel;

// When the scene graph asks for a renderer, the item asks the SDK source it is bound to for one
// in the SDK thread. Without one it becomes not ready, hands Qt an empty renderer and asks its
// owner, a second later, to replace the item so that Qt asks again. The item never owns the
// SDK objects or the QML handles it is bound to, and it never hands a QML-owned handle to the
// SDK thread: it resolves the models behind the handles on the GUI thread and passes those on
// weakly.
// Where the scene graph draws with OpenGL, Qt asks for a renderer that draws into a framebuffer;
// elsewhere (the software scene graph) the item looks its source up the same way when its node
// is made and hands each frame over as a picture (VideoFrameNode), with the same readiness.
class CameraGui : public QQuickFramebufferObject, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT
    Q_PROPERTY(CallGui *call READ getCallGui WRITE setCallGui NOTIFY callGuiChanged)
    Q_PROPERTY(ParticipantDeviceGui *participantDevice READ getParticipantDeviceGui WRITE setParticipantDeviceGui NOTIFY
                   participantDeviceGuiChanged)
    Q_PROPERTY(bool isPreview READ getIsPreview WRITE setIsPreview NOTIFY isPreviewChanged)
    Q_PROPERTY(bool isReady READ getIsReady WRITE setIsReady NOTIFY isReadyChanged)
    Q_PROPERTY(SoundPlayerGui *player READ getPlayerGui WRITE setPlayerGui NOTIFY playerGuiChanged)
    Q_PROPERTY(QString qmlName READ getQmlName WRITE setQmlName NOTIFY qmlNameChanged)
    // How many items before this one got no renderer for the same source: set by the owner,
    // which rebuilds the item on requestNewRenderer() and resets the count when a renderer
    // arrives or the source changes. It sets how long the item waits before asking.
    Q_PROPERTY(int failedAttempts READ getFailedAttempts WRITE setFailedAttempts NOTIFY failedAttemptsChanged)

public:
    enum WindowIdLocation { None = -1, CorePreview = 0, Call = 1, ParticipantDevice = 2, Player = 3 };
    Q_ENUM(WindowIdLocation)

    explicit CameraGui(QQuickItem *parent = nullptr);
    ~CameraGui() override;

    // Render thread, while the GUI thread waits.
    Renderer *createRenderer() const override;
    // Where the scene graph draws without OpenGL the item draws its frames itself.
    bool isTextureProvider() const override;
    // "[CameraGui]: <qmlName> %1".
    QString log() const override;

    CallGui *getCallGui() const { return m_callGui.data(); }
    void setCallGui(CallGui *call);
    ParticipantDeviceGui *getParticipantDeviceGui() const { return m_deviceGui.data(); }
    void setParticipantDeviceGui(ParticipantDeviceGui *device);
    SoundPlayerGui *getPlayerGui() const { return m_playerGui.data(); }
    void setPlayerGui(SoundPlayerGui *player);
    bool getIsPreview() const { return m_isPreview; }
    // The SDK's preview runs while at least one item shows it.
    void setIsPreview(bool isPreview);
    bool getIsReady() const { return m_isReady; }
    void setIsReady(bool isReady);
    QString getQmlName() const { return m_qmlName; }
    int getFailedAttempts() const { return m_failedAttempts; }
    void setFailedAttempts(int attempts);
    // The wait before an item without a renderer asks to be rebuilt: 1 s, then doubled per
    // earlier failure, at most 30 s.
    static int retryDelayMs(int failedAttempts);
    static constexpr int kMaxRetryDelayMs = 30000;
    void setQmlName(const QString &name);
    WindowIdLocation getSourceLocation() const { return m_windowIdLocation; }
    // How many items show the preview now. GUI thread.
    static int previewUsers();

    // Hands a null renderer to the current source, which detaches it.
    Q_INVOKABLE void resetWindowId();

signals:
    void requestNewRenderer();
    void callGuiChanged(CallGui *call);
    void participantDeviceGuiChanged(ParticipantDeviceGui *device);
    void isPreviewChanged(bool isPreview);
    void isReadyChanged(bool isReady);
    void playerGuiChanged(SoundPlayerGui *player);
    void qmlNameChanged();
    void failedAttemptsChanged();

private slots:
    void markReady() { setIsReady(true); }
    void markNotReady() { setIsReady(false); }
    void refreshLastRenderer();
    void callStateChanged(TavrelEnums::CallState state);
    void removeCallGui();
    void onPlayerRebuilt();
    void removeParticipantDeviceGui();
    void removePlayerGui();

protected:
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override;

private:
    // What the current location shows: a renderer of the SDK's own (asked for only where OpenGL
    // draws) or else a source of frames; both null when the SDK has none. Waits for the SDK thread.
    struct Source {
        QQuickFramebufferObject::Renderer *renderer = nullptr;
        std::shared_ptr<tavrel::VideoPattern> frames;
    };
    Source lookUpSource(bool sdkRenderer) const;
    // Records the renderer got (may be null) and has the GUI thread mark the item ready, or not
    // ready and, after the back-off, ask to be rebuilt.
    void announceSource(QQuickFramebufferObject::Renderer *renderer, bool shows) const;
    bool drawnWithOpenGL() const;
    void updateWindowIdLocation();
    void setWindowIdLocation(WindowIdLocation location);
    // Hands the renderer (may be null) to the source of the current location.
    void updateSDKRenderer(QQuickFramebufferObject::Renderer *renderer);
    void updateSDKRenderer() { updateSDKRenderer(m_renderer); }
    static void enablePreview(bool enable);

    bool m_isPreview = false;
    bool m_isReady = false;
    QTimer m_refreshTimer;
    const int m_maxFps = 30;
    QPointer<CallGui> m_callGui;
    // Resolved on the GUI thread when the call is bound; the only link to the call that leaves
    // this thread.
    std::weak_ptr<CallModel> m_callModel;
    QPointer<ParticipantDeviceGui> m_deviceGui;
    std::weak_ptr<ParticipantDeviceModel> m_deviceModel;
    bool m_deviceIsLocal = false;
    QPointer<SoundPlayerGui> m_playerGui;
    QPointer<SoundPlayerCore> m_playerCore; // whose modelRebuilt is connected
    std::weak_ptr<SoundPlayerModel> m_playerModel;
    // Owned by the scene graph; never deleted here.
    QQuickFramebufferObject::Renderer *m_renderer = nullptr;
    // The frames the item's own node draws, without OpenGL; set when the node is made (on the GUI
    // thread, or on the render thread while the GUI thread waits).
    std::shared_ptr<tavrel::VideoPattern> m_frames;
    WindowIdLocation m_windowIdLocation = None;
    QString m_qmlName;
    int m_failedAttempts = 0;
};
