// Carries an answer from a QML dialog back to the code that asked: QML emits cb with it; GUI thread.
#pragma once

#include <QObject>
#include <QVariant>

// Owned by the script engine from construction on (the creator never deletes it once QML has
// seen it): the QML side destroys it, or the engine collects it once nothing refers to it.
class CallbackHelper : public QObject {
    Q_OBJECT

public:
    explicit CallbackHelper(QObject *parent = nullptr);

signals:
    void cb(const QVariant &answer);
};
