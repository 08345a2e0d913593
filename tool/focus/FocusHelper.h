// The attached type FocusHelper of the QML module CustomControls; GUI thread.
#pragma once

#include "tool/focus/FocusHelperAttached.h"

#include <QObject>
#include <QtQml/qqml.h>

// Only its attached object is used: `FocusHelper.keyboardFocus` on any item.
class FocusHelper : public QObject {
    Q_OBJECT
    QML_ATTACHED(FocusHelperAttached)

public:
    static FocusHelperAttached *qmlAttachedProperties(QObject *object);
};
