// Holds one SDK call log of the history and removes it with what is stored about the call; SDK thread.
#pragma once

namespace tavrel {
class ChatRoom;
}

#include "sdk/CallLog.h"
#include "tool/thread/AbstractObject.h"

#include <QObject>
#include <memory>

class CallHistoryModel : public QObject, public AbstractObject {
    Q_OBJECT
public:
    explicit CallHistoryModel(const std::shared_ptr<tavrel::CallLog> &callLog, QObject *parent = nullptr);

    std::shared_ptr<tavrel::CallLog> getCallLog() const { return m_callLog; }
    // The conference's own room a meeting's log keeps, else the one-to-one room between the
    // log's two parties; null when there is none (never made here).
    std::shared_ptr<tavrel::ChatRoom> getChatRoom() const;

    // Removes the call log from the core, then lets the history sweep delete the call's stored
    // outcome and the voicemail service the call's drop journal. True only when the log is gone:
    // a log the core kept is reported, not hidden, and nothing else is deleted for it.
    bool removeCallHistory();

private:
    // Given at construction, never replaced.
    const std::shared_ptr<tavrel::CallLog> m_callLog;
    DECLARE_ABSTRACT_OBJECT
};
