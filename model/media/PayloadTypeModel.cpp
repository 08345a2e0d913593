#include "PayloadTypeModel.h"

#include "tool/Utils.h"
#include "tool/thread/Thread.h"

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(PayloadTypeModel)

PayloadTypeModel::PayloadTypeModel(const std::shared_ptr<tavrel::PayloadType> &payloadType, QObject *)
    : m_payloadType(payloadType) {
    Thread::mustBeInTavrelThread(log().arg(QString::fromUtf8(Q_FUNC_INFO)));
}

bool PayloadTypeModel::getEnabled() const {
    Thread::mustBeInTavrelThread(log().arg(QString::fromUtf8(Q_FUNC_INFO)));
    return m_payloadType->enabled();
}

int PayloadTypeModel::getClockRate() const {
    Thread::mustBeInTavrelThread(log().arg(QString::fromUtf8(Q_FUNC_INFO)));
    return m_payloadType->getClockRate();
}

void PayloadTypeModel::setEnabled(const bool &enabled) {
    Thread::mustBeInTavrelThread(log().arg(QString::fromUtf8(Q_FUNC_INFO)));
    if (enabled == getEnabled())
        return;
    m_payloadType->enable(enabled);
    emit enabledChanged(enabled);
}

QString PayloadTypeModel::getEncoderDescription() const {
    Thread::mustBeInTavrelThread(log().arg(QString::fromUtf8(Q_FUNC_INFO)));
    return Utils::coreStringToAppString(m_payloadType->getEncoderDescription());
}

QString PayloadTypeModel::getMimeType() const {
    Thread::mustBeInTavrelThread(log().arg(QString::fromUtf8(Q_FUNC_INFO)));
    return Utils::coreStringToAppString(m_payloadType->getMimeType());
}

QString PayloadTypeModel::getRecvFmtp() const {
    Thread::mustBeInTavrelThread(log().arg(QString::fromUtf8(Q_FUNC_INFO)));
    return Utils::coreStringToAppString(m_payloadType->getRecvFmtp());
}
