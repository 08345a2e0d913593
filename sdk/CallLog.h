// One entry of the call history: addresses, direction, outcome, times and reference key; SDK thread.
#pragma once

#include "sdk/Address.h"
#include "sdk/Call.h"
#include "sdk/ConferenceInfo.h"
#include "sdk/ErrorInfo.h"
#include "sdk/Object.h"

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

namespace tavrel {

class CallLogStore;

// A call has its log from the moment it is created, and the log is in the history file from
// then on, marked unfinished (lists leave it out) until the call ends (End or Error): a call
// cut short by the program's own end (a crash, a power cut) is still in the history at the next
// start, classified there (see CallLogStore). Logs read back from the history are new objects;
// a change of the reference key of a stored log is saved at once.
class CallLog : public Object {
public:
    static std::shared_ptr<CallLog> create(Call::Dir dir, const std::shared_ptr<const Address> &from,
                                           const std::shared_ptr<const Address> &to);

    std::string getCallId() const { return m_callId; }
    Call::Dir getDir() const { return m_dir; }
    std::shared_ptr<const Address> getFromAddress() const { return m_from; }
    std::shared_ptr<const Address> getToAddress() const { return m_to; }
    // Ours: From for an outgoing call, To for an incoming one; the other is the remote one.
    std::shared_ptr<const Address> getLocalAddress() const { return m_dir == Call::Dir::Outgoing ? m_from : m_to; }
    std::shared_ptr<const Address> getRemoteAddress() const { return m_dir == Call::Dir::Outgoing ? m_to : m_from; }
    Call::Status getStatus() const { return m_status; }
    // Seconds from Connected to the end; 0 for a call never connected.
    int getDuration() const { return m_duration; }
    // Seconds since the epoch when the call was created.
    time_t getStartDate() const { return m_startDate; }
    std::shared_ptr<const ErrorInfo> getErrorInfo() const { return m_errorInfo; }
    float getQuality() const { return m_quality; }
    bool isVideoEnabled() const { return m_video; }
    bool wasConference() const { return m_conference; }
    // The stored meeting whose address is the remote party's when the call was made (a call
    // to or from a meeting); null otherwise, and for logs read back from the history.
    std::shared_ptr<const ConferenceInfo> getConferenceInfo() const { return m_conferenceInfo; }
    // The address of the conference's own chat room, for the call to a focus that offered one
    // and whose room was joined (kept in the history); null otherwise, and for logs stored
    // before the history kept it.
    std::shared_ptr<const Address> getChatRoomAddress() const { return m_chatRoomAddress; }
    std::string getRefKey() const { return m_refKey; }
    void setRefKey(const std::string &key);
    // Row id in the history; 0 while not stored.
    int64_t storageId() const { return m_storageId; }
    // False while the call is going on; true once it ended, and for every log read back.
    bool isFinished() const { return m_finished; }

private:
    friend class Call;
    friend class CallLogStore;
    friend class Conference;
    friend class Core;
    friend class TestControl;
    CallLog() = default;

    std::string m_callId;
    Call::Dir m_dir = Call::Dir::Outgoing;
    std::shared_ptr<const Address> m_from, m_to;
    Call::Status m_status = Call::Status::Aborted;
    int m_duration = 0;
    time_t m_startDate = 0;
    std::shared_ptr<const ErrorInfo> m_errorInfo;
    float m_quality = -1.0f;
    bool m_video = false;
    bool m_conference = false;
    std::shared_ptr<const ConferenceInfo> m_conferenceInfo;
    std::shared_ptr<const Address> m_chatRoomAddress;
    std::string m_refKey;
    int64_t m_storageId = 0;
    bool m_finished = true;
    std::weak_ptr<CallLogStore> m_store;
};

} // namespace tavrel
