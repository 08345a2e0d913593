/*
 * Parks a thread in a queued job: one semaphore reports its arrival, the other lets it go.
 */
#include "tests/support/SdkGate.h"

#include "app/App.h"

SdkGate::SdkGate() : SdkGate(App::getTavrelThread()->getThreadId()) {
}

SdkGate::SdkGate(QObject *inSdkThread) {
    // The job's copies outlive a gate destroyed before it wakes.
    auto entered = m_entered;
    auto open = m_open;
    QMetaObject::invokeMethod(
        inSdkThread,
        [entered, open]() {
            entered->release();
            open->acquire();
        },
        Qt::QueuedConnection);
    m_entered->acquire();
}

SdkGate::~SdkGate() {
    open();
}

void SdkGate::open() {
    if (!m_opened)
        m_open->release();
    m_opened = true;
}
