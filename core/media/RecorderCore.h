// A voice-message recorder as the UI sees it: its state, file, duration and level, and its requests; GUI thread.
#pragma once

#include "tool/enum/TavrelEnums.h"
#include "tool/thread/AbstractObject.h"
#include "tool/thread/SafeConnection.h"

#include <QMutex>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <memory>

class CoreModel;
class RecorderModel;

// Owned by a QSharedPointer whose deleter is deleteLater (see create()). The recorder and its
// model are built in the SDK thread after creation; requests before ready reach nothing.
class RecorderCore : public QObject, public AbstractObject {
    Q_OBJECT
    // Its TavrelEnums properties bring that namespace's enums into this type's QML scope: scoped
    // only, else their values (None, Error, ...) clash there by name.
    Q_CLASSINFO("RegisterEnumClassesUnscoped", "false")
    DECLARE_ABSTRACT_OBJECT

    Q_PROPERTY(TavrelEnums::RecorderState state READ getState NOTIFY stateChanged)
    Q_PROPERTY(QString file READ getFile NOTIFY fileChanged)
    Q_PROPERTY(int duration READ getDuration NOTIFY durationChanged)
    Q_PROPERTY(int captureVolume READ getCaptureVolumeValue NOTIFY captureVolumeChanged)

public:
    static QSharedPointer<RecorderCore> create(QObject *parent = nullptr);
    ~RecorderCore() override;

    void setSelf(const QSharedPointer<RecorderCore> &me);
    // SDK thread: the recorder (Matroska, audio only) and its model; ready once built.
    void buildRecorder(const QSharedPointer<RecorderCore> &me);
    // Any thread; empty before the build.
    std::shared_ptr<RecorderModel> getModel() const;

    TavrelEnums::RecorderState getState() const { return m_state; }
    QString getFile() const { return m_file; }
    int getDuration() const { return m_duration; }
    float getCaptureVolume() const { return float(m_captureVolume); }
    int getCaptureVolumeValue() const { return m_captureVolume; }
    void setState(TavrelEnums::RecorderState state);
    void setFile(const QString &file);
    void setDuration(int duration);
    void setCaptureVolume(float volume);

signals:
    void lStart();
    void lPause();
    void lStop();
    void lRefresh();
    void stateChanged(TavrelEnums::RecorderState state);
    void fileChanged();
    void durationChanged();
    void captureVolumeChanged();
    void errorChanged(QString error);
    void ready();

private:
    RecorderCore() = default;

    mutable QMutex m_modelLock; // m_model is set in the SDK thread and read anywhere
    std::shared_ptr<RecorderModel> m_model;
    QString m_file;
    TavrelEnums::RecorderState m_state = TavrelEnums::RecorderState::Closed;
    int m_duration = 0;
    int m_captureVolume = 0;
    QSharedPointer<SafeConnection<RecorderCore, RecorderModel>> m_modelLink;
    QSharedPointer<SafeConnection<RecorderCore, CoreModel>> m_coreModelLink;
};
