// The call mirror's property setters: each returns early when nothing changed and emits its
// change signal otherwise; GUI thread.
#include "CallCore.h"

#include "core/conference/ConferenceCore.h"
#include "tool/thread/Thread.h"

#include <QDebug>

using namespace Qt::StringLiterals;

// Reached in two ways: from setDuration, which derives the flag from the seconds, and from a QML
// write of isStarted. A value written by QML lasts only until the next change of duration sets the
// flag again.
void CallCore::setIsStarted(bool started) {
    if (m_isStarted == started)
        return;
    m_isStarted = started;
    emit isStartedChanged();
}

void CallCore::setEndedByUser(bool ended) {
    if (m_endedByUser == ended)
        return;
    m_endedByUser = ended;
    emit endedByUserChanged();
}

void CallCore::setTransferTargetName(const QString &name) {
    if (m_transferTargetName == name)
        return;
    m_transferTargetName = name;
    emit transferTargetNameChanged();
}

// Unlike setDuration, this leaves isStarted alone: the group's time may run on from before this
// call, so it says nothing about the call's own start.
void CallCore::setGroupDuration(int seconds) {
    if (m_groupDuration == seconds)
        return;
    m_groupDuration = seconds;
    emit groupDurationChanged();
}

void CallCore::setLastErrorMessage(const QString &message) {
    if (m_lastErrorMessage == message)
        return;
    m_lastErrorMessage = message;
    emit lastErrorMessageChanged();
}

void CallCore::setDuration(int seconds) {
    if (m_duration == seconds)
        return;
    m_duration = seconds;
    // Set before durationChanged and after m_duration is stored, so handlers of either signal read
    // a matching pair. From 0 to 1 both signals go out, isStartedChanged first; from 1 to 2 only
    // durationChanged does; a return to 0 clears the flag.
    setIsStarted(seconds > 0);
    emit durationChanged(seconds);
}

// Both the figure and its level are stored before either signal, so a handler of qualityChanged
// already reads the level that belongs to the new figure. The quality property is the figure cut
// to an int: a move from 3.2 to 3.7 emits qualityChanged although QML reads 3 both times.
void CallCore::setCurrentQuality(float quality) {
    const int level = qualityLevelFor(quality);
    // NaN never equals itself, so a NaN figure counts as a change every time.
    if (!(quality == m_currentQuality)) {
        m_currentQuality = quality;
        // Compared before m_qualityLevel is overwritten; afterwards the two would always be equal
        // and qualityLevelChanged would never follow.
        const bool levelChanged = level != m_qualityLevel;
        m_qualityLevel = level;
        emit qualityChanged(quality);
        if (levelChanged)
            emit qualityLevelChanged(level);
    } else if (level != m_qualityLevel) {
        // Same figure, different level: this covers the initial pair of 0.0 and 0, should
        // qualityLevelFor give another level for a first report of 0.0.
        m_qualityLevel = level;
        emit qualityLevelChanged(level);
    }
}

void CallCore::setSpeakerMuted(bool muted) {
    if (m_speakerMuted == muted)
        return;
    m_speakerMuted = muted;
    emit speakerMutedChanged();
}

void CallCore::setMicrophoneMuted(bool muted) {
    if (m_microphoneMuted == muted)
        return;
    m_microphoneMuted = muted;
    emit microphoneMutedChanged();
}

// Mirrors the reported hold state only. The user's own hold request (m_pausedByUser) and a posted
// automatic resume (m_pendingResume) are separate and stay as they are.
void CallCore::setPaused(bool paused) {
    if (m_paused == paused)
        return;
    m_paused = paused;
    emit pausedChanged();
}

void CallCore::setRemoteName(const QString &name) {
    if (m_remoteName == name)
        return;
    m_remoteName = name;
    emit remoteNameChanged();
}

// Shares remoteNameChanged with setRemoteName. When both change, the signal goes out twice, and
// the first time a handler reads one new value beside one old.
void CallCore::setRemoteNumber(const QString &number) {
    if (m_remoteNumber == number)
        return;
    m_remoteNumber = number;
    emit remoteNameChanged();
}

void CallCore::setTokenVerified(bool verified) {
    if (m_tokenVerified == verified)
        return;
    m_tokenVerified = verified;
    emit securityUpdated();
}

void CallCore::setIsMismatch(bool mismatch) {
    if (m_isMismatch == mismatch)
        return;
    m_isMismatch = mismatch;
    emit securityUpdated();
}

void CallCore::setLocalToken(const QString &token) {
    if (m_localToken == token)
        return;
    m_localToken = token;
    emit localTokenChanged();
}

void CallCore::setRemoteTokens(const QStringList &tokens) {
    if (m_remoteTokens == tokens)
        return;
    qInfo().noquote() << log().arg(u"set zrtp remote tokens %1"_s.arg(tokens.join(u", "_s)));
    m_remoteTokens = tokens;
    emit remoteTokensChanged();
}

// Stores the call's own encryption. In a conference getEncryption answers Srtp whatever is stored
// here, so securityUpdated may then go out with the visible value unchanged.
void CallCore::setEncryption(TavrelEnums::MediaEncryption encryption) {
    if (m_encryption == encryption)
        return;
    m_encryption = encryption;
    emit securityUpdated();
}

void CallCore::setConferenceSecurityLevel(TavrelEnums::ConferenceSecurityLevel level) {
    if (m_conferenceSecurityLevel == level)
        return;
    m_conferenceSecurityLevel = level;
    emit conferenceSecurityLevelChanged();
}

void CallCore::setRemoteVideoEnabled(bool enabled) {
    if (m_remoteVideoEnabled == enabled)
        return;
    m_remoteVideoEnabled = enabled;
    emit remoteVideoEnabledChanged(enabled);
}

void CallCore::setLocalVideoEnabled(bool enabled) {
    if (m_localVideoEnabled == enabled)
        return;
    m_localVideoEnabled = enabled;
    qDebug().noquote() << log().arg(u"LocalVideoEnabled: %1"_s.arg(enabled ? u"true"_s : u"false"_s));
    emit localVideoEnabledChanged();
}

void CallCore::setCameraEnabled(bool enabled) {
    if (m_cameraEnabled == enabled)
        return;
    m_cameraEnabled = enabled;
    qDebug().noquote() << log().arg(u"CameraEnabled: %1"_s.arg(enabled ? u"true"_s : u"false"_s));
    emit cameraEnabledChanged();
}

// Also the WRITE of the recording property: it changes the mirror and emits no request. Recording
// is requested through lStartRecording and lStopRecording.
void CallCore::setRecording(bool recording) {
    if (m_recording == recording)
        return;
    m_recording = recording;
    emit recordingChanged();
}

void CallCore::setRemoteRecording(bool recording) {
    if (m_remoteRecording == recording)
        return;
    m_remoteRecording = recording;
    emit remoteRecordingChanged();
}

void CallCore::setRecordable(bool recordable) {
    if (m_recordable == recordable)
        return;
    m_recordable = recordable;
    emit recordableChanged();
}

// An exact comparison with no tolerance: the smallest change in the level signals.
void CallCore::setMicrophoneVolume(float volume) {
    if (volume == m_microphoneVolume)
        return;
    m_microphoneVolume = volume;
    emit microphoneVolumeChanged();
}

void CallCore::setTransferState(TavrelEnums::CallState state) {
    if (m_transferState == state)
        return;
    m_transferState = state;
    emit transferStateChanged();
}

void CallCore::setZrtpStats(const ZrtpStats &stats) {
    if (stats == m_zrtpStats)
        return;
    m_zrtpStats = stats;
    emit zrtpStatsChanged();
    // The security text depends on the key agreement in use.
    emit securityUpdated();
}

void CallCore::setAudioStats(const AudioStats &stats) {
    if (stats == m_audioStats)
        return;
    m_audioStats = stats;
    emit audioStatsChanged();
}

void CallCore::setVideoStats(const VideoStats &stats) {
    if (stats == m_videoStats)
        return;
    m_videoStats = stats;
    emit videoStatsChanged();
}

// Both values change under one signal, so a handler never sees a new status with an old busy flag.
// A new text while busy stays true still signals, once.
void CallCore::setVoicemailState(bool busy, const QString &status) {
    if (m_voicemailBusy == busy && m_voicemailStatus == status)
        return;
    m_voicemailBusy = busy;
    m_voicemailStatus = status;
    emit voicemailChanged();
}

void CallCore::setStatus(TavrelEnums::CallStatus status) {
    // The thread check stands before the comparison, here and in the setters below, so it also
    // runs for a call that changes nothing.
    Thread::mustBeInMainThread(log().arg(u"void CallCore::setStatus(status)"_s));
    if (m_status == status)
        return;
    m_status = status;
    emit statusChanged(status);
}

void CallCore::setDir(TavrelEnums::CallDir dir) {
    Thread::mustBeInMainThread(log().arg(u"void CallCore::setDir(dir)"_s));
    if (m_dir == dir)
        return;
    m_dir = dir;
    emit dirChanged(dir);
}

void CallCore::setIsConference(bool isConference) {
    Thread::mustBeInMainThread(log().arg(u"void CallCore::setIsConference(bool)"_s));
    if (m_isConference == isConference)
        return;
    m_isConference = isConference;
    emit isConferenceChanged();
}

void CallCore::setConferenceInvitation(bool invitation) {
    Thread::mustBeInMainThread(log().arg(u"void CallCore::setConferenceInvitation(bool)"_s));
    if (m_conferenceInvitation == invitation)
        return;
    m_conferenceInvitation = invitation;
    emit conferenceInvitationChanged();
}

// Compares the pointers, not the conferences behind them: another core object counts as a change
// even if it describes the same conference.
void CallCore::setConference(const QSharedPointer<ConferenceCore> &conference) {
    Thread::mustBeInMainThread(log().arg(u"void CallCore::setConference(conference)"_s));
    if (m_conference == conference)
        return;
    m_conference = conference;
    qDebug() << "[CallCore] Set conference : " << conference.data();
    // Comes after m_conference is stored, so a handler of isConferenceChanged already reads the
    // new conference. Replacing one conference by another keeps the flag true and emits only
    // conferenceChanged; going to or from null emits both, the flag's signal first.
    setIsConference(!conference.isNull());
    emit conferenceChanged();
}

void CallCore::setConferenceVideoLayout(TavrelEnums::ConferenceLayout layout) {
    Thread::mustBeInMainThread(log().arg(u"void CallCore::setConferenceVideoLayout(layout)"_s));
    // The field starts as Grid, so a first report of Grid emits nothing.
    if (m_conferenceVideoLayout == layout)
        return;
    m_conferenceVideoLayout = layout;
    emit conferenceVideoLayoutChanged();
}
