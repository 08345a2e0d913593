// Records the emissions of a signal sent from another thread, received in the spy's thread; test threads only.
#pragma once

#include <QList>
#include <QMetaMethod>
#include <QObject>
#include <QVariant>

// QSignalSpy connects directly: a signal emitted in the SDK thread appends to the spy in that
// thread while the test thread reads it, and may still be appending when the test destroys it.
// This spy instead receives each emission through a queued connection, so the list is written
// and read only in the thread that made the spy; an emission still queued when the spy goes is
// discarded with it. The recorded arguments are copies made at emission time.
//
// Reading a count right after the other thread emitted needs that thread's queue served first:
// wait(), QTRY_* or settle() do that.
class CrossThreadSpy : public QObject, public QList<QList<QVariant>> {
public:
    template <typename Func>
    CrossThreadSpy(const typename QtPrivate::FunctionPointer<Func>::Object *sender, Func signal)
        : CrossThreadSpy(static_cast<const QObject *>(sender), QMetaMethod::fromSignal(signal)) {}
    CrossThreadSpy(const QObject *sender, const QMetaMethod &signal);
    ~CrossThreadSpy() override;

    // False when the signal is unknown or one of its argument types cannot be queued.
    bool isValid() const { return m_connection; }
    // Serves this thread's events until a new emission arrives; false after the time-out, which
    // only bounds a failure: a loaded machine may take seconds to deliver what must come.
    bool wait(int timeoutMs = 30000);
    // Serves the emissions already queued to this thread.
    void settle();

    int qt_metacall(QMetaObject::Call call, int methodId, void **arguments) override;

private:
    QList<QMetaType> m_types;
    QMetaObject::Connection m_connection;
};
