// A sound player as the UI sees it; GUI thread (made in the SDK thread).
// MINIMAL PLACEHOLDER of the media-and-devices issue: it holds the SDK-side model and announces
// a new one with modelRebuilt. The media issue completes it behind the same operations.
#pragma once

#include "tool/thread/AbstractObject.h"

#include "sdk/Player.h"

#include <QObject>
#include <QSharedPointer>
#include <memory>

class SoundPlayerModel;

class SoundPlayerCore : public QObject, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT

public:
    // SDK thread; player may be null (no model then). Moved to the application's thread.
    static QSharedPointer<SoundPlayerCore> create(const std::shared_ptr<tavrel::Player> &player);
    ~SoundPlayerCore() override;

    // Used in the SDK thread only; may be null.
    std::shared_ptr<SoundPlayerModel> getModel() const { return m_model; }

signals:
    // GUI thread: a new SDK-side player model replaced the old one.
    void modelRebuilt();

private:
    SoundPlayerCore() = default;

    std::shared_ptr<SoundPlayerModel> m_model;
};
