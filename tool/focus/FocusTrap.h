// The attached type FocusTrap of the QML module CustomControls; GUI thread.
#pragma once

#include "tool/focus/FocusTrapAttached.h"

#include <QObject>
#include <QtQml/qqml.h>

// Only its attached object is used: `FocusTrap.enabled: true` on the item that keeps the focus.
class FocusTrap : public QObject {
    Q_OBJECT
    QML_ATTACHED(FocusTrapAttached)

public:
    static FocusTrapAttached *qmlAttachedProperties(QObject *object);
};
