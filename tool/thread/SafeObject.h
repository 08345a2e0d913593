// One value holder of a computed answer: the core copy lives in the GUI thread, the model copy in the SDK thread.
#pragma once

#include "tool/thread/AbstractObject.h"

#include <QObject>
#include <QVariant>
#include <atomic>

// Never has a QObject parent: it is owned by a QSharedPointer whose deleter is deleteLater, so
// the last reference may be dropped in either thread by a call in flight.
class SafeObject : public QObject, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT

public:
    SafeObject();
    explicit SafeObject(const QVariant &defaultValue);
    ~SafeObject() override;

    QVariant getValue() const;
    // Replaces the value without emitting anything.
    void setDefaultValue(const QVariant &value);

    // Set once by the owner when it goes away; read by deferred steps in both threads, which
    // then stop instead of touching the value.
    void setDeleted();
    bool isDeleted() const;

    // Whether an answer was ever stored, equal to the default or not: only then does the value
    // say what the computation found.
    bool isAnswered() const;

public slots:
    // Stores the value and emits valueChanged, unless it equals the stored one; the first
    // answer emits answeredChanged either way.
    void onSetValue(const QVariant &value);

signals:
    void requestValue();
    void setValue(const QVariant &value);
    void valueChanged(const QVariant &value);
    void answeredChanged();

private:
    std::atomic_bool m_deleted{false};
    QVariant m_value;
    bool m_answered = false;
};
