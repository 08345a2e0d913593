// The QML handle of one codec, made anew by each read of a list row; GUI thread.
#pragma once

#include "core/media/PayloadTypeCore.h"
#include "tool/thread/AbstractObject.h"

#include <QObject>
#include <QSharedPointer>

class PayloadTypeGui : public QObject, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT
    Q_PROPERTY(PayloadTypeCore *core READ getCore CONSTANT)

public:
    explicit PayloadTypeGui(QSharedPointer<PayloadTypeCore> core);
    ~PayloadTypeGui() override;
    PayloadTypeCore *getCore() const { return m_core.data(); }

private:
    QSharedPointer<PayloadTypeCore> m_core;
};
