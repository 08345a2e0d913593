// One call recording or voice message of the saved-calls folder: its names, date, media facts and file actions; GUI thread.
#pragma once

#include "tool/thread/AbstractObject.h"

#include <QDateTime>
#include <QFileInfo>
#include <QObject>
#include <QRegularExpression>
#include <QSharedPointer>
#include <QString>

// Made only by the recordings scan (SDK thread), filled there before anyone sees it, then moved
// to the GUI thread by create(). Path, name and date never change.
class RecordingCore : public QObject, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT

    Q_PROPERTY(QString filePath READ getFilePath CONSTANT)
    Q_PROPERTY(QString fileName READ getFileName CONSTANT)
    Q_PROPERTY(QString displayName READ getDisplayName WRITE setDisplayName NOTIFY displayNameChanged)
    Q_PROPERTY(QDateTime dateTime READ getDateTime CONSTANT)
    Q_PROPERTY(int duration READ getDuration WRITE setDuration NOTIFY mediaInfoChanged)
    Q_PROPERTY(QString durationString READ getDurationString NOTIFY mediaInfoChanged)
    Q_PROPERTY(bool isVideo READ getIsVideo WRITE setIsVideo NOTIFY mediaInfoChanged)
    Q_PROPERTY(bool isValid READ getIsValid WRITE setIsValid NOTIFY mediaInfoChanged)

public:
    static QSharedPointer<RecordingCore> create(const QFileInfo &info, int duration, bool isVideo, bool isValid,
                                                const QString &displayName);
    explicit RecordingCore(const QFileInfo &info);
    ~RecordingCore() override;

    // "[prefix_]yyyy-MM-dd_hh-mm-ss[-zzz][_]rest": the date, the time and the rest.
    static const QRegularExpression &nameRegexp();
    static QString buildDurationString(int ms);

    QString getFilePath() const { return m_filePath; }
    QString getFileName() const { return m_fileName; }
    QString getDisplayName() const { return m_displayName; }
    void setDisplayName(const QString &name);
    // The scan sets the SDK's name for the party before the core is published: no signal.
    void setDisplayNameQuietly(const QString &name) { m_displayName = name; }
    QString getPartyName() const { return m_partyName; }
    QDateTime getDateTime() const { return m_dateTime; }
    int getDuration() const { return m_duration; }
    QString getDurationString() const { return buildDurationString(m_duration); }
    bool getIsVideo() const { return m_isVideo; }
    bool getIsValid() const { return m_isValid; }
    void setDuration(int duration) { setMediaInfo(duration, m_isVideo, m_isValid); }
    void setIsVideo(bool isVideo) { setMediaInfo(m_duration, isVideo, m_isValid); }
    void setIsValid(bool isValid) { setMediaInfo(m_duration, m_isVideo, isValid); }
    void setMediaInfo(int duration, bool isVideo, bool isValid);

    // Deletes the file (a missing one counts as deleted); removed takes the row out.
    Q_INVOKABLE bool removeFile();
    // Copies the file to the path, or into it when it is a folder, replacing what is there only
    // once the copy is complete: a staging file beside the target, renamed over it. The copy is
    // owner-only. Exporting onto the recording itself does nothing and succeeds.
    Q_INVOKABLE bool exportTo(const QString &destinationPath);

signals:
    void displayNameChanged();
    void mediaInfoChanged();
    void removed();
    void exportFailed(QString filePath);

private:
    void parseFileName();

    QString m_filePath;
    QString m_fileName;
    QString m_displayName;
    QString m_partyName;
    QDateTime m_dateTime;
    int m_duration = 0;
    bool m_isVideo = false;
    bool m_isValid = true;
};
