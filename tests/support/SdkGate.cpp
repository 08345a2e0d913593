#include "tests/support/SdkGate.h"

#include "app/App.h"

SdkGate::SdkGate() {
    auto entered = m_entered;
    auto open = m_open;
    QMetaObject::invokeMethod(
        App::getTavrelThread()->getThreadId(),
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
