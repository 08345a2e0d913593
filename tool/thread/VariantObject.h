// One answer computed in the SDK thread for a QML binding; created and read in the GUI thread, computed in the SDK thread.
#pragma once

#include "tool/thread/AbstractObject.h"
#include "tool/thread/SafeConnection.h"
#include "tool/thread/SafeObject.h"

#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QVariant>
#include <QWeakPointer>
#include <memory>
#include <utility>

class TestVariantObject;

// A small core/model pair: the core value object (GUI thread) holds what QML sees, the model
// value object (SDK thread) emits each computed result, and a SafeConnection carries requests
// and results between them. No QObject parent: QML owns it once it is returned from an invokable.
// An object answer is owned by the value that carries it (see ownedValue), never by QML.
//
// The callables registered here hold the connection weakly and the value objects as raw
// pointers that they only use inside a locked crossing, never this object, so they stay sound
// when QML destroys it while the SDK thread is still computing.
class VariantObject : public QObject, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT
    Q_PROPERTY(QVariant value READ getValue NOTIFY valueChanged)
    // False until the first answer arrived: till then value is the default, not a finding (an
    // answer equal to the default changes no value, so only this tells that it came).
    Q_PROPERTY(bool answered READ isAnswered NOTIFY answeredChanged)

public:
    using Connection = SafeConnection<SafeObject, SafeObject>;

    VariantObject(const QString &name, const QVariant &defaultValue);
    explicit VariantObject(const QString &name);
    ~VariantObject() override;

    // The value shown; an object answer (ownedValue) is shown as its QObject pointer.
    QVariant getValue() const;
    // Replaces the shown value without emitting valueChanged.
    void setDefaultValue(const QVariant &value);
    // Whether the computation answered once; a recomputation keeps it true. GUI thread.
    bool isAnswered() const;

    // An object made for one answer, owned by the answer: the look-up shows it until a new
    // answer replaces it or the look-up goes, and then deletes it (deleteLater, in the object's
    // thread, so a binding reading it during valueChanged is still served). An answer that never
    // reaches the look-up (destroyed while the SDK thread computed) deletes it too. QML never
    // deletes it (C++ ownership). The object has no parent. Any thread, normally the SDK thread
    // inside a computation.
    static QVariant ownedValue(QObject *object);
    // What ownedValue wraps; compared by object.
    struct OwnedObject {
        std::shared_ptr<QObject> object;
        bool operator==(const OwnedObject &other) const { return object == other.object; }
    };
    // The value as QML sees it: an owned object becomes its pointer, other values stay.
    static QVariant shownValue(const QVariant &value);

    // Starts the computation registered with makeRequest. GUI thread.
    void requestValue();

    // Registers the computation: a callable without arguments returning the answer as a QVariant.
    // It runs in the SDK thread and may use the SDK; the result reaches value, and valueChanged
    // is emitted only when it differs from the value shown. GUI thread, before requestValue.
    template <typename Func>
    void makeRequest(Func &&computation) {
        QWeakPointer<Connection> weak = m_connection;
        SafeObject *model = m_modelValue.data();
        m_connection->connectFromCore(&SafeObject::requestValue,
                                      [weak, model, computation = std::forward<Func>(computation)]() {
                                          const QSharedPointer<Connection> connection = weak.toStrongRef();
                                          if (!connection)
                                              return;
                                          // Runs while both ends are locked: model stays alive.
                                          connection->invokeToModel(
                                              [model, computation]() { emit model->setValue(computation()); });
                                      });
    }

    // Recomputes the value after every emission of the sender's signal. The sender lives in the
    // SDK thread (normally the core owner or another model); the callable only posts work.
    template <typename Sender, typename Signal>
    void makeUpdate(const Sender *sender, Signal signal) {
        QWeakPointer<Connection> weak = m_connection;
        SafeObject *core = m_coreValue.data();
        QObject::connect(sender, signal, core, [weak, core]() { invokeRequestValue(weak, core); },
                         Qt::DirectConnection);
    }

    // The same for a signal with one argument, only when accept(argument) is true. accept runs
    // in the sender's thread (the SDK thread) at each emission and must not touch this object.
    template <typename Sender, typename Arg, typename Accept>
    void makeUpdate(const Sender *sender, void (Sender::*signal)(Arg), Accept accept) {
        QWeakPointer<Connection> weak = m_connection;
        SafeObject *core = m_coreValue.data();
        QObject::connect(
            sender, signal, core,
            [weak, core, accept](Arg value) {
                if (accept(value))
                    invokeRequestValue(weak, core);
            },
            Qt::DirectConnection);
    }

    // Asks for a recomputation; meant for callables running in the SDK thread while this object
    // is known to exist.
    void invokeRequestValue();

signals:
    void valueChanged(QVariant value);
    void answeredChanged();

private:
    friend class TestVariantObject;

    // In the GUI thread, unless the core value object is marked deleted: emits its requestValue.
    static void invokeRequestValue(const QWeakPointer<Connection> &weak, SafeObject *core);

    // Destroyed in reverse order: the connection, then the model value object, then the core
    // value object (each through deleteLater; one locked by a call in flight lives until that
    // call has run), then the name.
    QString m_name;
    QSharedPointer<SafeObject> m_coreValue;
    QSharedPointer<SafeObject> m_modelValue;
    QSharedPointer<Connection> m_connection;
};

Q_DECLARE_METATYPE(VariantObject::OwnedObject)
