// The parameters of a call: media, encryption, recording, custom headers, privacy and account; SDK thread.
#pragma once

#include "sdk/Conference.h"
#include "sdk/Enums.h"
#include "sdk/Object.h"
#include "sdk/PayloadType.h"
#include "sdk/VideoDefinition.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tavrel {

class Account;

// A value object: Core::createCallParams gives a fresh copy, a call keeps its own copies of
// what was asked (getParams), what was negotiated (getCurrentParams) and what the remote
// party sent (getRemoteParams, whose custom headers are the headers of its INVITE or answer).
class CallParams : public Object {
public:
    // The privacy flags of RFC 3323, OR-ed into a mask; Id is RFC 3325's "id".
    enum Privacy : unsigned int { None = 0, User = 1, Header = 2, Session = 4, Id = 8, Critical = 16, Default = 0x8000 };

    static std::shared_ptr<CallParams> create();
    std::shared_ptr<CallParams> clone() const;

    void enableAudio(bool enable) { m_audio = enable; }
    bool audioEnabled() const { return m_audio; }
    void setAudioDirection(MediaDirection direction) { m_audioDirection = direction; }
    MediaDirection getAudioDirection() const { return m_audioDirection; }
    void enableVideo(bool enable) { m_video = enable; }
    bool videoEnabled() const { return m_video; }
    void setVideoDirection(MediaDirection direction) { m_videoDirection = direction; }
    MediaDirection getVideoDirection() const { return m_videoDirection; }
    void enableCamera(bool enable) { m_camera = enable; }
    bool cameraEnabled() const { return m_camera; }
    void enableMic(bool enable) { m_mic = enable; }
    bool micEnabled() const { return m_mic; }
    void enableScreenSharing(bool enable) { m_screenSharing = enable; }
    bool screenSharingEnabled() const { return m_screenSharing; }
    void enableLowBandwidth(bool enable) { m_lowBandwidth = enable; }
    bool lowBandwidthEnabled() const { return m_lowBandwidth; }
    void setMediaEncryption(MediaEncryption encryption) { m_encryption = encryption; }
    MediaEncryption getMediaEncryption() const { return m_encryption; }
    void setConferenceVideoLayout(Conference::Layout layout) { m_layout = layout; }
    Conference::Layout getConferenceVideoLayout() const { return m_layout; }

    // The file the call records to (WAV written by startRecording/stopRecording); empty: none.
    void setRecordFile(const std::string &path) { m_recordFile = path; }
    std::string getRecordFile() const { return m_recordFile; }
    // In the current parameters of a call: whether it records now.
    bool isRecording() const { return m_recording; }

    // Headers added to the INVITE (or the answer), in the order given; a second header of the
    // same name is added too. Names and values are checked for line breaks: a header that
    // would break the message is refused.
    void addCustomHeader(const std::string &name, const std::string &value);
    // The value of the first header of the name (compared without case), empty when absent.
    std::string getCustomHeader(const std::string &name) const;
    const std::vector<std::pair<std::string, std::string>> &getCustomHeaders() const { return m_headers; }
    void clearCustomHeaders() { m_headers.clear(); }

    void setPrivacy(unsigned int mask) { m_privacy = mask; }
    unsigned int getPrivacy() const { return m_privacy; }
    // The Privacy header value of the mask ("user;id" ...), empty for none.
    static std::string privacyHeaderValue(unsigned int mask);

    void setAccount(const std::shared_ptr<Account> &account) { m_account = account; }
    std::shared_ptr<Account> getAccount() const { return m_account; }

    void setSessionName(const std::string &name) { m_sessionName = name; }
    std::string getSessionName() const { return m_sessionName; }

    // Set by the call in its current parameters: the audio codec in use, or null.
    std::shared_ptr<const PayloadType> getUsedAudioPayloadType() const { return m_usedAudio; }
    // Set by the call in its current parameters while a video stream runs: its codec, the
    // definitions sent and received and the frame rates (frames/s) sent and received. Null and
    // 0 without video: the engine of this SDK carries audio only, so only the test control
    // face sets them.
    std::shared_ptr<const PayloadType> getUsedVideoPayloadType() const { return m_usedVideo; }
    std::shared_ptr<const VideoDefinition> getSentVideoDefinition() const { return m_sentDefinition; }
    std::shared_ptr<const VideoDefinition> getReceivedVideoDefinition() const { return m_receivedDefinition; }
    float getSentFramerate() const { return m_sentFramerate; }
    float getReceivedFramerate() const { return m_receivedFramerate; }

private:
    friend class Call;
    friend class Core;
    friend class TestControl;
    CallParams() = default;

    bool m_audio = true;
    MediaDirection m_audioDirection = MediaDirection::SendRecv;
    bool m_video = false;
    MediaDirection m_videoDirection = MediaDirection::SendRecv;
    bool m_camera = false;
    bool m_mic = true;
    bool m_screenSharing = false;
    bool m_lowBandwidth = false;
    MediaEncryption m_encryption = MediaEncryption::None;
    Conference::Layout m_layout = Conference::Layout::Grid;
    std::string m_recordFile;
    bool m_recording = false;
    std::vector<std::pair<std::string, std::string>> m_headers;
    unsigned int m_privacy = None;
    std::shared_ptr<Account> m_account;
    std::string m_sessionName;
    std::shared_ptr<const PayloadType> m_usedAudio;
    std::shared_ptr<const PayloadType> m_usedVideo;
    std::shared_ptr<const VideoDefinition> m_sentDefinition, m_receivedDefinition;
    float m_sentFramerate = 0, m_receivedFramerate = 0;
};

} // namespace tavrel
