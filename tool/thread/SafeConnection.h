// Joins a GUI-thread core end to an SDK-thread model end and posts calls between them; any thread.
#pragma once

#include "tool/thread/SafeSharedPointer.h"
#include "tool/thread/Thread.h"

#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QThread>
#include <QTimer>
#include <QWeakPointer>
#include <functional>
#include <memory>
#include <typeinfo>

// A holds the core end (a Core, a List, the application object or a SafeObject), B the model
// end (a Model or a SafeObject). Both ends are held weakly at rest. Each crossing locks both
// ends (so neither can be freed while the call is pending), posts the callable to the target's
// thread and unlocks both once it has run. A call towards an end that is gone is dropped.
//
// Owned by a QSharedPointer whose deleter is deleteLater (see create()): the last reference may
// be dropped in either thread by a call in flight; once the thread it was made in has ended
// (a connection made in the SDK thread, released after the core stopped), it goes at once.
// A template cannot carry Q_OBJECT, so this QObject has no meta-object of its own; it only
// needs deleteLater and a thread affinity.
template <class A, class B>
class SafeConnection : public QObject {
public:
    // Made in the calling thread; connects nothing and locks nothing.
    static QSharedPointer<SafeConnection> create(const QSharedPointer<A> &core, const std::shared_ptr<B> &model) {
        return adopt(new SafeConnection(core, model, core.data(), model.get()));
    }
    static QSharedPointer<SafeConnection> create(const QSharedPointer<A> &core, const QSharedPointer<B> &model) {
        return adopt(new SafeConnection(core, model, core.data(), model.data()));
    }

    ~SafeConnection() override {
        QMutexLocker locker(&m_mutex);
        const QString coreName = QString::fromLatin1(typeid(A).name());
        const QString modelName = QString::fromLatin1(typeid(B).name());
        // A lock still held here belongs to a call whose wrapper was discarded without running.
        // Dropping it below frees the end through its deleter; if something else keeps the end
        // alive a second later, that is a leak worth a critical line. The timer has the end as
        // its context, so it never fires once the end is gone.
        if (m_model.lockCount() > 0) {
            QTimer::singleShot(1000, m_model.get(), [coreName, modelName]() {
                qCritical().noquote() << "[SafeConnection] Destroyed 1s ago but a Model is still in memory."
                                      << "Core:" << coreName << "Model:" << modelName;
            });
        }
        if (m_core.lockCount() > 0) {
            QTimer::singleShot(1000, m_core.get(), [coreName, modelName]() {
                qCritical().noquote() << "[SafeConnection] Destroyed 1s ago but a Core is still in memory."
                                      << "Core:" << coreName << "Model:" << modelName;
            });
        }
    }

    // Locks both ends, or neither: true when both are alive and now held strongly.
    // The core end is always locked before the model end.
    bool tryLock() {
        QMutexLocker locker(&m_mutex);
        const bool coreLocked = m_core.lock();
        const bool modelLocked = m_model.lock();
        if (coreLocked && modelLocked)
            return true;
        if (coreLocked)
            m_core.unlock();
        if (modelLocked)
            m_model.unlock();
        return false;
    }

    void unlock() {
        QMutexLocker locker(&m_mutex);
        m_core.unlock();
        m_model.unlock();
    }

    // Runs the callable in the model end's thread while both ends are locked; at once when
    // called in that thread, else queued. Dropped when an end is gone or the end's thread has
    // ended (nothing would ever run it there): false then, for callers whose request must be
    // answered either way.
    bool invokeToModel(std::function<void()> callable) {
        return invokeIn(&SafeConnection::m_model, std::move(callable));
    }

    // The mirror of invokeToModel, towards the core end's thread.
    bool invokeToCore(std::function<void()> callable) { return invokeIn(&SafeConnection::m_core, std::move(callable)); }

    // Direct connection from a core signal, with the model object as context: the callable runs
    // in the emitting thread (it reaches the model only through invokeToModel) and is never
    // called once the model object is destroyed.
    template <typename Signal, typename Func>
    QMetaObject::Connection connectFromCore(Signal signal, Func &&callable) {
        return QObject::connect(m_coreObject, signal, m_modelObject, std::forward<Func>(callable),
                                Qt::DirectConnection);
    }

    // Direct connection from a model signal, with the core object as context: the callable runs
    // in the SDK thread (it reaches the core only through invokeToCore).
    template <typename Signal, typename Func>
    QMetaObject::Connection connectFromModel(Signal signal, Func &&callable) {
        return QObject::connect(m_modelObject, signal, m_coreObject, std::forward<Func>(callable),
                                Qt::DirectConnection);
    }

    // Number of calls in flight holding each end; any thread.
    int coreLockCount() const {
        QMutexLocker locker(&m_mutex);
        return m_core.lockCount();
    }
    int modelLockCount() const {
        QMutexLocker locker(&m_mutex);
        return m_model.lockCount();
    }

private:
    // Posts to the end's object a wrapper that runs the callable there (at once when already in
    // that thread) and then releases the lock taken here.
    template <typename End>
    bool invokeIn(End SafeConnection::*end, std::function<void()> callable) {
        if (!tryLock())
            return false;
        QSharedPointer<SafeConnection> self = m_self.toStrongRef();
        if (!self) {
            // Only while the connection itself is being released: nothing may outlive it.
            unlock();
            return false;
        }
        QObject *target = (this->*end).get();
        // A wrapper posted to a thread that has ended is never run nor freed, and the locks it
        // holds would keep both ends alive for good. (The SDK thread's owner runs what was
        // posted to it before, as the thread ends.) Once that thread's QThread is deleted too,
        // the end has no thread at all.
        QThread *targetThread = target->thread();
        if (!targetThread || (targetThread != QThread::currentThread() && targetThread->isFinished())) {
            unlock();
            return false;
        }
        QMetaObject::invokeMethod(
            target,
            [self, target, callable = std::move(callable)]() {
                QMetaObject::invokeMethod(target, callable, Qt::AutoConnection);
                self->unlock();
            },
            Qt::AutoConnection);
        return true;
    }

    template <typename CorePointer, typename ModelPointer>
    SafeConnection(const CorePointer &core, const ModelPointer &model, A *coreObject, B *modelObject)
        : m_core(core), m_model(model), m_coreObject(coreObject), m_modelObject(modelObject) {
    }

    static QSharedPointer<SafeConnection> adopt(SafeConnection *connection) {
        QSharedPointer<SafeConnection> shared(connection, &Thread::deleteInOwnThread);
        connection->m_self = shared.toWeakRef();
        return shared;
    }

    // Destroyed in reverse order: the self reference first, the core end (and any strong
    // reference a lock still holds) last.
    SafeSharedPointer<A> m_core;
    SafeSharedPointer<B> m_model;
    mutable QMutex m_mutex;
    QWeakPointer<SafeConnection> m_self;
    // Only sender and context of the signal connections; calls go through the locked ends.
    A *m_coreObject = nullptr;
    B *m_modelObject = nullptr;
};
