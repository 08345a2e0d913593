// Every dial plan of the SDK, fetched once in the SDK thread, in the SDK's order; GUI thread.
#pragma once

#include "tool/list/ListProxy.h"
#include "tool/thread/AbstractObject.h"

#include <QSharedPointer>

class PhoneNumber;

// Starts empty; the plans arrive later, in one reset. Owned by the application, not by the QML
// engine.
class PhoneNumberList : public ListProxy, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT

public:
    static QSharedPointer<PhoneNumberList> create();
    explicit PhoneNumberList(QObject *parent = nullptr);
    ~PhoneNumberList() override;
};
