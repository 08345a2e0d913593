// One SDK recorder of a voice message: names the file, opens, starts, pauses and closes it; SDK thread.
#pragma once

#include "tool/thread/AbstractObject.h"

#include "sdk/Recorder.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

// Owned by a shared pointer whose deleter is deleteLater; learns of changes only from its own
// operations (the SDK recorder has no listener).
class RecorderModel : public QObject, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT

public:
    explicit RecorderModel(std::shared_ptr<tavrel::Recorder> recorder, QObject *parent = nullptr);
    // A recorder still open is closed: no running capture, no half-written file is left.
    ~RecorderModel() override;

    std::shared_ptr<tavrel::Recorder> getRecorder() const { return m_recorder; }

    // A new "vocal_<local time>.mka" in the saved-calls folder (numbered when taken), opened
    // and started; failures end in errorChanged. stateChanged and fileChanged follow always.
    void start();
    // The same for a start requested at that local time.
    void start(const QDateTime &at);
    void pause();
    void stop();

    tavrel::Recorder::State getState() const;
    int getDuration() const;
    float getCaptureVolume() const;
    QString getFile() const;

    // "vocal", date and time of a voice message's name (without suffix), else the name alone.
    static QStringList splitSavedFilename(const QString &name);
    // The local start time a voice message's name carries; invalid for any other name.
    static QDateTime getDateTimeSavedFilename(const QString &name);
    // Removes a voice message's recording the user threw away: only a "vocal_….mka" file
    // directly in the saved-calls folder, so a path from the UI can name nothing else. True
    // when such a file was removed.
    static bool removeOwnRecording(const QString &path);

signals:
    void stateChanged();
    void fileChanged();
    void errorChanged(QString error);

private:
    std::shared_ptr<tavrel::Recorder> m_recorder;
};
