/*
 * Keeps the GUI's copy of the screen index and window id in step with a model that works in the
 * SDK thread. A write from QML leaves as an lSet signal and is run on the model; the model's
 * change signal then brings both values back through the two setters, which store them and notify
 * QML. Construction and setSelf() belong together, because the link between the threads needs the
 * shared pointer that exists only after the constructor.
 */
#include "VideoSourceDescriptorCore.h"

#include "model/media/VideoSourceDescriptorModel.h"
#include "tool/Utils.h"
#include "tool/thread/Thread.h"

#include <QCoreApplication>
#include <QPointer>
#include <QQmlEngine>
#include <cstdint>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(VideoSourceDescriptorCore)

QSharedPointer<VideoSourceDescriptorCore>
VideoSourceDescriptorCore::create(const std::shared_ptr<tavrel::VideoSourceDescriptor> &descriptor) {
    // The last reference may be dropped in another thread; deleteLater leaves the destruction to
    // the event loop of the thread the core lives in.
    QSharedPointer<VideoSourceDescriptorCore> core(new VideoSourceDescriptorCore(descriptor), &QObject::deleteLater);
    core->setSelf(core);
    // The move comes last: moveToThread must be called from the thread the object still belongs
    // to, and the constructor requires the SDK thread.
    if (QThread *gui = Thread::getApplicationThread(); gui && core->thread() != gui)
        core->moveToThread(gui);
    return core;
}

VideoSourceDescriptorCore::VideoSourceDescriptorCore(const std::shared_ptr<tavrel::VideoSourceDescriptor> &descriptor) {
    QQmlEngine::setObjectOwnership(this, QQmlEngine::CppOwnership);
    Thread::mustBeInTavrelThread(getClassName());
    m_model = Utils::makeQObject_ptr<VideoSourceDescriptorModel>(descriptor);
    m_screenIndex = m_model->getScreenSharingIndex();
    m_windowId = m_model->getWindowId();
}

VideoSourceDescriptorCore::~VideoSourceDescriptorCore() = default;

void VideoSourceDescriptorCore::setSelf(const QSharedPointer<VideoSourceDescriptorCore> &me) {
    m_link = SafeConnection<VideoSourceDescriptorCore, VideoSourceDescriptorModel>::create(me, m_model);
    // The handlers hold the link and the model weakly, so a connection does not by itself keep
    // either alive.
    const QWeakPointer<SafeConnection<VideoSourceDescriptorCore, VideoSourceDescriptorModel>> link = m_link;
    const std::weak_ptr<VideoSourceDescriptorModel> model = m_model;
    m_link->connectFromCore(&VideoSourceDescriptorCore::lSetWindowId, [link, model](qulonglong windowId) {
        if (const auto strong = link.toStrongRef())
            strong->invokeToModel([model, windowId]() {
                if (const auto m = model.lock())
                    m->setScreenSharingWindow(reinterpret_cast<void *>(uintptr_t(windowId)));
            });
    });
    m_link->connectFromCore(&VideoSourceDescriptorCore::lSetScreenIndex, [link, model](int index) {
        if (const auto strong = link.toStrongRef())
            strong->invokeToModel([model, index]() {
                if (const auto m = model.lock())
                    m->setScreenSharingDisplay(index);
            });
    });
    const QWeakPointer<VideoSourceDescriptorCore> weak = me;
    m_link->connectFromModel(&VideoSourceDescriptorModel::videoDescriptorChanged, [this, weak, link, model]() {
        const auto m = model.lock();
        const auto strong = link.toStrongRef();
        if (!weak.toStrongRef() || !m || !strong)
            return;
        // Both values are read on the model's side and cross to the GUI thread as plain copies.
        const quint64 windowId = m->getWindowId();
        const int index = m->getScreenSharingIndex();
        strong->invokeToCore([this, windowId, index]() {
            // Going from screen 0 to window 42, the first call already sets the index to -1, and
            // the second finds it unchanged and returns.
            setWindowId(windowId);
            setScreenSharingDisplay(index);
        });
    });
}

void VideoSourceDescriptorCore::setScreenSharingDisplay(int index) {
    Thread::mustBeInMainThread(log().arg(u"void VideoSourceDescriptorCore::setScreenSharingDisplay(int)"_s));
    if (index == m_screenIndex)
        return;
    // Stored before the window id is cleared, so a listener to windowIdChanged already reads the
    // new index.
    m_screenIndex = index;
    if (index >= 0 && m_windowId != 0)
        setWindowId(0);
    emit screenIndexChanged();
}

void VideoSourceDescriptorCore::setWindowId(quint64 windowId) {
    Thread::mustBeInMainThread(log().arg(u"void VideoSourceDescriptorCore::setWindowId(quint64)"_s));
    if (windowId == m_windowId)
        return;
    m_windowId = windowId;
    // With screen 2 shown, window 42 makes the nested call set the index to -1. That call does not
    // come back here, since it clears a window only for an index of 0 or more.
    if (windowId != 0 && m_screenIndex >= 0)
        setScreenSharingDisplay(-1);
    emit windowIdChanged();
}
