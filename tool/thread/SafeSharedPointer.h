// A lockable weak reference to one end of a SafeConnection; the owning connection's mutex guards it.
#pragma once

#include <QDebug>
#include <QSharedPointer>
#include <QString>
#include <QWeakPointer>
#include <cstdint>
#include <memory>
#include <typeinfo>

// Holds its object weakly at rest. lock() turns the weak reference into a strong one (the
// first lock) or counts one more lock; unlock() drops the strong reference with the last one.
// Only the reference kind the pointer was built from is ever filled.
// Not synchronised: every lock()/unlock() runs under the connection's mutex.
template <class A>
class SafeSharedPointer {
public:
    explicit SafeSharedPointer(const QSharedPointer<A> &object) : m_weakQt(object) {
    }
    explicit SafeSharedPointer(const std::shared_ptr<A> &object) : m_weakStd(object) {
    }

    // True when the object is held strongly afterwards (count raised by 1).
    bool lock() {
        if (m_lockCount > 0) {
            // The strong reference is already held: liveness needs no new test.
            ++m_lockCount;
            return true;
        }
        if (!m_weakQt.isNull()) {
            m_strongQt = m_weakQt.toStrongRef();
            if (!m_strongQt)
                return false;
            m_lockCount = 1;
            return true;
        }
        if (!m_weakStd.expired()) {
            m_strongStd = m_weakStd.lock();
            if (!m_strongStd)
                return false;
            m_lockCount = 1;
            return true;
        }
        return false;
    }

    void unlock() {
        if (m_lockCount == 0) {
            qWarning() << "[SafeConnection] too much unlocking on " << QString::fromLatin1(typeid(A).name())
                       << "pointer";
            return;
        }
        if (--m_lockCount == 0) {
            // May run the object's deleter (deleteLater for every end that is not process-wide).
            m_strongQt.reset();
            m_strongStd.reset();
        }
    }

    // The locked object; null, or not to be used, while the count is 0.
    A *get() const {
        return m_strongQt ? m_strongQt.data() : m_strongStd.get();
    }

    int lockCount() const {
        return m_lockCount;
    }

private:
    QSharedPointer<A> m_strongQt;
    QWeakPointer<A> m_weakQt;
    std::shared_ptr<A> m_strongStd;
    std::weak_ptr<A> m_weakStd;
    int32_t m_lockCount = 0;
};
