// The QML handles a list made for its rows, so that those no engine took are deleted with the
// list; GUI thread.
#pragma once

#include <QList>
#include <QPointer>

// A row read hands out a new handle for the QML engine to own; one read by C++ (a model tester,
// a test) or by an engine already gone is owned by nobody. The list deletes the survivors when
// it goes. Freed entries are swept each time the record doubled since the last sweep.
template <class Handle>
class HandedOutHandles {
public:
    ~HandedOutHandles() {
        for (const QPointer<Handle> &handle : std::as_const(m_handles))
            delete handle.data();
    }
    Handle *keep(Handle *handle) {
        if (m_handles.size() >= 64 && (m_handles.size() & (m_handles.size() - 1)) == 0)
            m_handles.removeIf([](const QPointer<Handle> &kept) { return kept.isNull(); });
        m_handles.append(handle);
        return handle;
    }

private:
    QList<QPointer<Handle>> m_handles;
};
