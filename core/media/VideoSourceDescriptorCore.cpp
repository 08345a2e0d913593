#include "VideoSourceDescriptorCore.h"

#include "model/media/VideoSourceDescriptorModel.h"
#include "tool/Utils.h"
#include "tool/thread/Thread.h"

#include <QQmlEngine>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(VideoSourceDescriptorCore)

QSharedPointer<VideoSourceDescriptorCore>
VideoSourceDescriptorCore::create(const std::shared_ptr<tavrel::VideoSourceDescriptor> &descriptor) {
    Thread::mustBeInTavrelThread(u"VideoSourceDescriptorCore::create"_s);
    QSharedPointer<VideoSourceDescriptorCore> core(new VideoSourceDescriptorCore(), &QObject::deleteLater);
    QQmlEngine::setObjectOwnership(core.data(), QQmlEngine::CppOwnership);
    core->m_model = Utils::makeQObject_ptr<VideoSourceDescriptorModel>(descriptor);
    if (QThread *gui = Thread::getApplicationThread())
        core->moveToThread(gui);
    return core;
}

VideoSourceDescriptorCore::~VideoSourceDescriptorCore() = default;
