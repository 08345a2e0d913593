#include "HeapTrim.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {
// Owned by the application object, so that it goes before the event loop it needs.
class Trimmer : public QObject {
public:
    explicit Trimmer(QObject *parent) : QObject(parent) {
        m_quiet.setSingleShot(true);
        m_quiet.setInterval(HeapTrim::QuietTime);
        connect(&m_quiet, &QTimer::timeout, this, [this] {
#if defined(__GLIBC__)
            // Every heap's free pages (about a millisecond for a few hundred megabytes in use).
            malloc_trim(0);
#endif
            ++m_done;
        });
    }
    void ask() { m_quiet.start(); }
    int done() const { return m_done; }

private:
    QTimer m_quiet;
    int m_done = 0;
};

// Application's thread only.
QPointer<Trimmer> trimmer;
} // namespace

void HeapTrim::request() {
    QCoreApplication *application = QCoreApplication::instance();
    if (!application)
        return;
    if (QThread::currentThread() != application->thread()) {
        QMetaObject::invokeMethod(application, &HeapTrim::request, Qt::QueuedConnection);
        return;
    }
    if (!trimmer)
        trimmer = new Trimmer(application);
    trimmer->ask();
}

int HeapTrim::trimsDone() {
    return trimmer ? trimmer->done() : 0;
}
