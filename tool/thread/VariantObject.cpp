#include "VariantObject.h"

#include "tool/thread/Thread.h"

#include <QDebug>
#include <QJSEngine>

DEFINE_ABSTRACT_OBJECT(VariantObject)

namespace {
// The thread the model value object moves to: the SDK thread the application object
// registered, which is the thread of CoreModel::getInstance() (CoreModel::create moves the core
// owner there). Asked of the thread registry because the tool layer does not reach up.
QThread *modelThread() {
    return Thread::getTavrelThread();
}
} // namespace

VariantObject::VariantObject(const QString &name, const QVariant &defaultValue) : QObject(nullptr), m_name(name) {
    m_coreValue = QSharedPointer<SafeObject>(new SafeObject(defaultValue), &QObject::deleteLater);
    m_modelValue = QSharedPointer<SafeObject>(new SafeObject(), &QObject::deleteLater);
    if (QThread *thread = modelThread())
        m_modelValue->moveToThread(thread);
    else
        qCritical().noquote() << log().arg(u"no SDK thread: %1 cannot be computed"_qs.arg(name));
    QJSEngine::setObjectOwnership(m_coreValue.data(), QJSEngine::CppOwnership);
    QJSEngine::setObjectOwnership(m_modelValue.data(), QJSEngine::CppOwnership);

    m_connection = Connection::create(m_coreValue, m_modelValue);

    QWeakPointer<Connection> weak = m_connection;
    SafeObject *core = m_coreValue.data();
    // SDK thread, inside the locked computation step of makeRequest: core is alive.
    m_connection->connectFromModel(&SafeObject::setValue, [weak, core](const QVariant &value) {
        if (core->isDeleted())
            return;
        const QSharedPointer<Connection> connection = weak.toStrongRef();
        if (!connection)
            return;
        connection->invokeToCore([core, value]() {
            if (!core->isDeleted())
                core->onSetValue(value);
        });
    });
    connect(m_coreValue.data(), &SafeObject::valueChanged, this,
            [this](const QVariant &value) { emit valueChanged(shownValue(value)); });
    connect(m_coreValue.data(), &SafeObject::answeredChanged, this, &VariantObject::answeredChanged);
}

VariantObject::VariantObject(const QString &name) : VariantObject(name, QVariant()) {
}

VariantObject::~VariantObject() {
    // Steps still in flight stop at these flags; the members then go in declaration order reversed.
    m_coreValue->setDeleted();
    m_modelValue->setDeleted();
}

QVariant VariantObject::getValue() const {
    return shownValue(m_coreValue->getValue());
}

QVariant VariantObject::ownedValue(QObject *object) {
    if (!object)
        return QVariant();
    QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
    // The last copy of the answer goes in whichever thread drops it; the object is deleted in
    // its own thread.
    return QVariant::fromValue(OwnedObject{std::shared_ptr<QObject>(object, [](QObject *owned) { owned->deleteLater(); })});
}

QVariant VariantObject::shownValue(const QVariant &value) {
    if (value.metaType() != QMetaType::fromType<OwnedObject>())
        return value;
    return QVariant::fromValue<QObject *>(value.value<OwnedObject>().object.get());
}

bool VariantObject::isAnswered() const {
    return m_coreValue->isAnswered();
}

void VariantObject::setDefaultValue(const QVariant &value) {
    m_coreValue->setDefaultValue(value);
}

void VariantObject::requestValue() {
    if (m_coreValue)
        emit m_coreValue->requestValue();
}

void VariantObject::invokeRequestValue() {
    invokeRequestValue(m_connection, m_coreValue.data());
}

void VariantObject::invokeRequestValue(const QWeakPointer<Connection> &weak, SafeObject *core) {
    const QSharedPointer<Connection> connection = weak.toStrongRef();
    if (!connection)
        return;
    // The step runs only while both ends are locked, so core is alive when it does.
    connection->invokeToCore([core]() {
        if (!core->isDeleted())
            emit core->requestValue();
    });
}
