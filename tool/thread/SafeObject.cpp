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

void SafeObject::onSetValue(const QVariant &value) {
    if (value == m_value)
        return;
    m_value = value;
    emit valueChanged(m_value);
}
