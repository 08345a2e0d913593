// The SDK side of one conference: its listener, re-emitting its events, and the few operations asked of it; SDK thread.
#pragma once

#include "tool/thread/AbstractObject.h"
#include "tool/thread/Listener.h"

#include "sdk/Conference.h"
#include "sdk/ConferenceListener.h"

#include "sdk/Call.h"

#include <QObject>
#include <QString>
#include <list>
#include <memory>
#include <string>

// Made by the conference core for the conference of a call; it caches nothing: every query
// reads the SDK conference. Owned by a shared pointer whose deleter calls deleteLater. Log
// lines name devices and participants by their position in the conference, never by address.
class ConferenceModel : public ::Listener<tavrel::Conference, tavrel::ConferenceListener>,
                        public tavrel::ConferenceListener,
                        public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT

public:
    // Registered as the conference's listener before it is returned.
    static std::shared_ptr<ConferenceModel> create(const std::shared_ptr<tavrel::Conference> &conference);
    explicit ConferenceModel(const std::shared_ptr<tavrel::Conference> &conference, QObject *parent = nullptr);
    ~ConferenceModel() override;

    std::shared_ptr<tavrel::Conference> getMonitor() const { return m_monitor; }

    // Somebody shares a screen.
    bool isScreenSharingEnabled() const;
    // The sharing device is this client's own.
    bool isLocalScreenSharing() const;
    int getParticipantDeviceCount() const;
    // Starts sharing the local screen when nobody shares, stops when we share; the new state
    // comes back from the SDK.
    void toggleScreenSharing();
    // Passes the pre-dial gate and the update policy first: a refused address is not invited.
    // False when the invitation was not sent. Every invitation that fails, now or later (the
    // party refuses or its call ends before it joined, a focus says no), is told by
    // invitationFailed with the address (URI only) and the reason the user reads.
    bool addParticipant(const std::shared_ptr<tavrel::Address> &address);
    // Every participant whose URI equals the address's URI.
    void removeParticipant(const std::shared_ptr<tavrel::Address> &address);
    void setParticipantAdminStatus(const std::shared_ptr<tavrel::Participant> &participant, bool status);

    void onIsScreenSharingEnabledChanged();

    // Whether the device is this client's own in the conference: the account's contact address
    // (ToolModel::isLocal), or the device of our own participant that carries our identity, as
    // the SDK names ours. SDK thread.
    static bool isOwnDevice(const std::shared_ptr<tavrel::Conference> &conference,
                            const std::shared_ptr<const tavrel::ParticipantDevice> &device);

    // Position of the device in the conference's device list (-1 when it is not listed).
    int deviceIndex(const std::shared_ptr<const tavrel::ParticipantDevice> &device) const;
    int participantIndex(const std::shared_ptr<const tavrel::Participant> &participant) const;

signals:
    void isLocalScreenSharingChanged(bool enabled);
    void isScreenSharingEnabledChanged(bool enabled);
    void participantDeviceCountChanged(std::shared_ptr<tavrel::Conference> conference, int count);
    void activeSpeakerParticipantDevice(std::shared_ptr<tavrel::Conference> conference,
                                        std::shared_ptr<tavrel::ParticipantDevice> participantDevice);
    void participantAdded(std::shared_ptr<tavrel::Participant> participant);
    void participantRemoved(std::shared_ptr<const tavrel::Participant> participant);
    void participantAdminStatusChanged(std::shared_ptr<const tavrel::Participant> participant);
    void participantDeviceAdded(std::shared_ptr<tavrel::ParticipantDevice> participantDevice);
    void participantDeviceRemoved(std::shared_ptr<const tavrel::ParticipantDevice> participantDevice);
    void participantDeviceStateChanged(std::shared_ptr<tavrel::Conference> conference,
                                       std::shared_ptr<const tavrel::ParticipantDevice> device,
                                       tavrel::ParticipantDevice::State state);
    void participantDeviceMediaCapabilityChanged(std::shared_ptr<const tavrel::ParticipantDevice> participantDevice);
    void participantDeviceMediaAvailabilityChanged(std::shared_ptr<const tavrel::ParticipantDevice> participantDevice);
    void participantDeviceIsSpeakingChanged(std::shared_ptr<const tavrel::ParticipantDevice> participantDevice,
                                            bool isSpeaking);
    void participantDeviceScreenSharingChanged(std::shared_ptr<const tavrel::ParticipantDevice> device, bool enabled);
    void conferenceStateChanged(std::shared_ptr<tavrel::Conference> conference, tavrel::Conference::State newState);
    void subjectChanged(std::string subject);
    void participantDeviceIsMuted(std::shared_ptr<tavrel::Conference> conference,
                                  std::shared_ptr<const tavrel::ParticipantDevice> participantDevice, bool isMuted);
    void invitationFailed(QString address, QString reason);
    // The conference's chat room came or went (its current parameters' chatEnabled).
    void availableMediaChanged(bool chatEnabled);

private:
    void onActiveSpeakerParticipantDevice(const Conf &conference,
                                          const std::shared_ptr<tavrel::ParticipantDevice> &device) override;
    void onParticipantAdded(const Conf &conference, const std::shared_ptr<tavrel::Participant> &participant) override;
    void onParticipantRemoved(const Conf &conference,
                              const std::shared_ptr<const tavrel::Participant> &participant) override;
    void onParticipantAdminStatusChanged(const Conf &conference,
                                         const std::shared_ptr<const tavrel::Participant> &participant) override;
    void onParticipantDeviceAdded(const Conf &conference,
                                  const std::shared_ptr<tavrel::ParticipantDevice> &device) override;
    void onParticipantDeviceRemoved(const Conf &conference,
                                    const std::shared_ptr<const tavrel::ParticipantDevice> &device) override;
    void onParticipantDeviceStateChanged(const Conf &conference,
                                         const std::shared_ptr<const tavrel::ParticipantDevice> &device,
                                         tavrel::ParticipantDevice::State state) override;
    void onParticipantDeviceMediaCapabilityChanged(const Conf &conference,
                                                   const std::shared_ptr<const tavrel::ParticipantDevice> &device) override;
    void onParticipantDeviceMediaAvailabilityChanged(
        const Conf &conference, const std::shared_ptr<const tavrel::ParticipantDevice> &device) override;
    void onParticipantDeviceIsSpeakingChanged(const Conf &conference,
                                              const std::shared_ptr<const tavrel::ParticipantDevice> &device,
                                              bool isSpeaking) override;
    void onParticipantDeviceScreenSharingChanged(const Conf &conference,
                                                 const std::shared_ptr<const tavrel::ParticipantDevice> &device,
                                                 bool enabled) override;
    void onStateChanged(const Conf &conference, tavrel::Conference::State newState) override;
    void onSubjectChanged(const Conf &conference, const std::string &subject) override;
    void onAudioDeviceChanged(const Conf &conference, const std::shared_ptr<const tavrel::AudioDevice> &device) override;
    void onParticipantDeviceIsMuted(const Conf &conference,
                                    const std::shared_ptr<const tavrel::ParticipantDevice> &device,
                                    bool isMuted) override;

    void onOperationFailed(const Conf &conference, tavrel::Conference::Operation operation,
                           const std::string &reason) override;
    void onAvailableMediaChanged(const Conf &conference) override;

    // The number of devices of the local participant, and a debug line per device when several.
    void logMeDevices(bool info) const;
    void onCallStateChanged(const std::shared_ptr<tavrel::Call> &call, tavrel::Call::State state);

    struct Invitation {
        std::weak_ptr<tavrel::Call> call; // a conference hosted here: the call placed to the party
        QString address;
    };
    // Invitations on their way: calls to parties of a conference hosted here, REFERs to a
    // focus (in the order sent; the focus's refusals come back in that order).
    std::list<Invitation> m_invitations;
    // Refusals the conference reports later for invitations already told as failed.
    int m_toldFailures = 0;
};
