#include "VideoSourceDescriptorCore.h"

#include "model/media/VideoSourceDescriptorModel.h"
#include "tool/Utils.h"
#include "tool/thread/Thread.h"

#include <QCoreApplication>
#include <QPointer>
#include <QQmlEngine>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(VideoSourceDescriptorCore)

QSharedPointer<VideoSourceDescriptorCore>
VideoSourceDescriptorCore::create(const std::shared_ptr<tavrel::VideoSourceDescriptor> &descriptor) {
    Thread::mustBeInTavrelThread(u"VideoSourceDescriptorCore::create"_s);
    QSharedPointer<VideoSourceDescriptorCore> core(new VideoSourceDescriptorCore(), &QObject::deleteLater);
    QQmlEngine::setObjectOwnership(core.data(), QQmlEngine::CppOwnership);
    core->m_model = Utils::makeQObject_ptr<VideoSourceDescriptorModel>(descriptor);
    core->setChoice(core->m_model->screenIndex(), core->m_model->windowId());
    if (QThread *gui = Thread::getApplicationThread())
        core->moveToThread(gui);
    return core;
}

VideoSourceDescriptorCore::~VideoSourceDescriptorCore() = default;

void VideoSourceDescriptorCore::setChoice(int screenIndex, quint64 windowId) {
    const bool screenChanged = m_screenIndex != screenIndex, windowChanged = m_windowId != windowId;
    m_screenIndex = screenIndex;
    m_windowId = windowId;
    if (screenChanged)
        emit screenIndexChanged();
    if (windowChanged)
        emit windowIdChanged();
}

// The model is held by the step, so it outlives a core that goes meanwhile; the answer comes
// back only to a core that still exists.
void VideoSourceDescriptorCore::lSetScreenIndex(int index) {
    QPointer<VideoSourceDescriptorCore> self(this);
    const auto model = m_model;
    QMetaObject::invokeMethod(model.get(), [self, model, index]() {
        model->setScreen(index);
        const int screen = model->screenIndex();
        const quint64 window = model->windowId();
        QMetaObject::invokeMethod(QCoreApplication::instance(), [self, screen, window]() {
            if (self)
                self->setChoice(screen, window);
        });
    });
}

void VideoSourceDescriptorCore::lSetWindowId(quint64 id) {
    QPointer<VideoSourceDescriptorCore> self(this);
    const auto model = m_model;
    QMetaObject::invokeMethod(model.get(), [self, model, id]() {
        model->setWindow(id);
        const int screen = model->screenIndex();
        const quint64 window = model->windowId();
        QMetaObject::invokeMethod(QCoreApplication::instance(), [self, screen, window]() {
            if (self)
                self->setChoice(screen, window);
        });
    });
}
