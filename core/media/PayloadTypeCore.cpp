#include "PayloadTypeCore.h"

#include "model/media/PayloadTypeModel.h"
#include "tool/Utils.h"
#include "tool/thread/Thread.h"

#include <QJSEngine>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(PayloadTypeCore)

QSharedPointer<PayloadTypeCore> PayloadTypeCore::create(Family family,
                                                        const std::shared_ptr<tavrel::PayloadType> &payloadType) {
    QSharedPointer<PayloadTypeCore> core(new PayloadTypeCore(family, payloadType), &QObject::deleteLater);
    core->setSelf(core);
    if (QThread *gui = Thread::getApplicationThread(); gui && core->thread() != gui)
        core->moveToThread(gui);
    return core;
}

PayloadTypeCore::PayloadTypeCore(Family family, const std::shared_ptr<tavrel::PayloadType> &payloadType) {
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
    Thread::mustBeInTavrelThread(log().arg(QString::fromUtf8(Q_FUNC_INFO)));
    m_model = Utils::makeQObject_ptr<PayloadTypeModel>(payloadType);
    m_family = family;
    m_enabled = m_model->getEnabled();
    m_clockRate = m_model->getClockRate();
    m_mimeType = m_model->getMimeType();
    m_recvFmtp = m_model->getRecvFmtp();
    m_encoderDescription = m_model->getEncoderDescription();
}

PayloadTypeCore::PayloadTypeCore() {
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
}

PayloadTypeCore::~PayloadTypeCore() {
    Thread::mustBeInMainThread(log().arg(QString::fromUtf8(Q_FUNC_INFO)));
    m_link.reset();
    m_model.reset();
}

void PayloadTypeCore::setSelf(const QSharedPointer<PayloadTypeCore> &me) {
    if (!m_model)
        return;
    m_link = SafeConnection<PayloadTypeCore, PayloadTypeModel>::create(me, m_model);
    // The user's choice is kept until save(); enabledChanged tells of the SDK's state only.
    connect(this, &PayloadTypeCore::setEnabled, this, [this](bool enabled) {
        if (enabled == m_enabled)
            return;
        m_changed = true;
        emit changed();
        m_enabled = enabled;
    }, Qt::DirectConnection);
    const QWeakPointer<SafeConnection<PayloadTypeCore, PayloadTypeModel>> link = m_link;
    m_link->connectFromModel(&PayloadTypeModel::enabledChanged, [this, link](bool enabled) {
        if (const auto strong = link.toStrongRef())
            strong->invokeToCore([this, enabled]() {
                if (enabled == m_enabled)
                    return;
                m_enabled = enabled;
                emit enabledChanged();
            });
    });
}

void PayloadTypeCore::save() {
    if (!m_changed || !m_link)
        return;
    m_link->invokeToModel([model = std::weak_ptr<PayloadTypeModel>(m_model), enabled = m_enabled]() {
        if (const auto strong = model.lock())
            strong->setEnabled(enabled);
    });
}

void PayloadTypeCore::setClockRate(int clockRate) {
    if (clockRate == m_clockRate)
        return;
    m_clockRate = clockRate;
    emit clockRateChanged();
}

void PayloadTypeCore::setRecvFmtp(const QString &recvFmtp) {
    if (recvFmtp == m_recvFmtp)
        return;
    m_recvFmtp = recvFmtp;
    emit recvFmtpChanged();
}

void PayloadTypeCore::setMimeType(const QString &mimeType) {
    if (mimeType == m_mimeType)
        return;
    m_mimeType = mimeType;
    emit mimeTypeChanged();
}

void PayloadTypeCore::setEncoderDescription(const QString &description) {
    if (description == m_encoderDescription)
        return;
    m_encoderDescription = description;
    emit encoderDescriptionChanged();
}
