/*
 * Turns each emission of a signal into a list entry in the spy's own thread, by posing as a slot
 * without moc: the constructor connects to a method index that qt_metacall then serves by hand.
 * Entries appear only while this thread handles its events, through wait, settle or an event loop.
 */
#include "CrossThreadSpy.h"

#include <QCoreApplication>
#include <QDebug>
#include <QTest>

CrossThreadSpy::CrossThreadSpy(const QObject *sender, const QMetaMethod &signal) {
    if (!sender || !signal.isValid() || signal.methodType() != QMetaMethod::Signal) {
        qWarning("CrossThreadSpy: no such signal");
        return;
    }
    // The types are gathered before connecting, since qt_metacall needs them to read the
    // arguments. An early return leaves the connection empty, so isValid() is false.
    for (int i = 0; i < signal.parameterCount(); ++i) {
        const QMetaType type = signal.parameterMetaType(i);
        if (!type.isValid()) {
            qWarning("CrossThreadSpy: argument %d of %s has no meta type", i, signal.methodSignature().constData());
            return;
        }
        m_types << type;
    }
    // The slot index past QObject's own methods is served by qt_metacall below.
    m_connection = QMetaObject::connect(sender, signal.methodIndex(), this, QObject::staticMetaObject.methodCount(),
                                        Qt::QueuedConnection, nullptr);
    if (!m_connection)
        qWarning("CrossThreadSpy: cannot connect to %s", signal.methodSignature().constData());
}

CrossThreadSpy::~CrossThreadSpy() {
    // Nothing is appended after this: the connection goes under the sender's lock, and the
    // posted emissions go with this object.
    if (m_connection)
        QObject::disconnect(m_connection);
}

bool CrossThreadSpy::wait(int timeoutMs) {
    // Only entries added after this point count; one recorded earlier does not end the wait.
    const qsizetype before = size();
    return QTest::qWaitFor([&] { return size() > before; }, timeoutMs);
}

void CrossThreadSpy::settle() {
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

int CrossThreadSpy::qt_metacall(QMetaObject::Call call, int methodId, void **arguments) {
    // QObject takes its own method count off the index, so the slot connected above arrives here
    // as 0.
    methodId = QObject::qt_metacall(call, methodId, arguments);
    if (methodId < 0)
        return methodId;
    if (call == QMetaObject::InvokeMetaMethod) {
        if (methodId == 0) {
            QList<QVariant> values;
            values.reserve(m_types.size());
            for (qsizetype i = 0; i < m_types.size(); ++i) {
                // Slot 0 of arguments is for the return value, hence i + 1. A QVariant argument is
                // copied as it is rather than wrapped in a second one.
                if (m_types.at(i) == QMetaType::fromType<QVariant>())
                    values << *static_cast<const QVariant *>(arguments[i + 1]);
                else
                    values << QVariant(m_types.at(i), arguments[i + 1]);
            }
            append(values);
        }
        --methodId;
    }
    return methodId;
}
