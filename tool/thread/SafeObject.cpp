/*
 * Keeps a value and its answered state without a lock; only the deleted flag is atomic.
 */
#include "SafeObject.h"

DEFINE_ABSTRACT_OBJECT(SafeObject)

SafeObject::SafeObject() : SafeObject(QVariant()) {
}

SafeObject::SafeObject(const QVariant &defaultValue) : QObject(nullptr), m_value(defaultValue) {
}

SafeObject::~SafeObject() = default;

QVariant SafeObject::getValue() const {
    return m_value;
}

void SafeObject::setDefaultValue(const QVariant &value) {
    m_value = value;
}

void SafeObject::setDeleted() {
    m_deleted = true;
}

bool SafeObject::isDeleted() const {
    return m_deleted;
}

bool SafeObject::isAnswered() const {
    return m_answered;
}

void SafeObject::onSetValue(const QVariant &value) {
    const bool first = !m_answered;
    // Set before valueChanged goes out, so its receivers already find isAnswered() true.
    m_answered = true;
    if (value != m_value) {
        m_value = value;
        emit valueChanged(m_value);
    }
    // A first answer of 5 over a default of 5 emits only this.
    if (first)
        emit answeredChanged();
}
