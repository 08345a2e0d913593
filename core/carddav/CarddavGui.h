// The QML handle of one CardDAV address book's settings; made by the list for a row, or by QML for a
// new address book; GUI thread.
#pragma once

#include "core/carddav/CarddavCore.h"
#include "tool/thread/AbstractObject.h"

#include <QObject>
#include <QSharedPointer>

class CarddavGui : public QObject, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT
    Q_PROPERTY(CarddavCore *core READ getCore CONSTANT)

public:
    // A new address book, not saved yet (its core is made in the SDK thread, waited for).
    explicit CarddavGui(QObject *parent = nullptr);
    explicit CarddavGui(QSharedPointer<CarddavCore> core);
    ~CarddavGui() override;
    CarddavCore *getCore() const { return m_core.data(); }

private:
    QSharedPointer<CarddavCore> m_core;
};
