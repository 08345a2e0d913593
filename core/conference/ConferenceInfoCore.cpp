#include "ConferenceInfoCore.h"

#include "sdk/ConferenceInfo.h"
#include "tool/thread/Thread.h"

#include <QQmlEngine>

DEFINE_ABSTRACT_OBJECT(ConferenceInfoCore)

QSharedPointer<ConferenceInfoCore> ConferenceInfoCore::create(const std::shared_ptr<const tavrel::ConferenceInfo> &info) {
    if (!info)
        return nullptr;
    QSharedPointer<ConferenceInfoCore> core(new ConferenceInfoCore(info), &QObject::deleteLater);
    if (QThread *gui = Thread::getApplicationThread(); gui && core->thread() != gui)
        core->moveToThread(gui);
    return core;
}

ConferenceInfoCore::ConferenceInfoCore(const std::shared_ptr<const tavrel::ConferenceInfo> &info)
    : m_subject(QString::fromStdString(info->getSubject())) {
    QQmlEngine::setObjectOwnership(this, QQmlEngine::CppOwnership);
    if (const auto address = info->getUri())
        m_uri = QString::fromStdString(address->asStringUriOnly());
}

ConferenceInfoCore::~ConferenceInfoCore() = default;
