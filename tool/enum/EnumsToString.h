// Two display texts of the enum bridge for QML (singleton EnumsToStringCpp); GUI thread.
#pragma once

#include "tool/enum/TavrelEnums.h"

#include <QObject>

class EnumsToString : public QObject {
    Q_OBJECT

public:
    explicit EnumsToString(QObject *parent = nullptr) : QObject(parent) {}

    Q_INVOKABLE QString dirToString(TavrelEnums::CallDir dir) const { return TavrelEnums::toString(dir); }
    Q_INVOKABLE QString statusToString(TavrelEnums::CallStatus status) const { return TavrelEnums::toString(status); }
};
