// A stored meeting as the UI sees it: its address and subject; GUI thread once made.
// MINIMAL PLACEHOLDER of the meetings subsystem: the values are copied once from the SDK's meeting
// when it is made (no model, no updates); the meetings subsystem replaces it behind the same
// create() with the core over its meeting model.
#pragma once

#include "tool/thread/AbstractObject.h"

#include <QObject>
#include <QSharedPointer>

#include <memory>

namespace tavrel {
class ConferenceInfo;
}

class ConferenceInfoCore : public QObject, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT
    Q_PROPERTY(QString subject READ subject CONSTANT)
    Q_PROPERTY(QString uri READ uri CONSTANT)

public:
    // Deleted later; moved to the GUI thread when made in the SDK thread. Null for no meeting.
    static QSharedPointer<ConferenceInfoCore> create(const std::shared_ptr<const tavrel::ConferenceInfo> &info);
    ~ConferenceInfoCore() override;

    QString subject() const { return m_subject; }
    QString uri() const { return m_uri; }

private:
    explicit ConferenceInfoCore(const std::shared_ptr<const tavrel::ConferenceInfo> &info);

    QString m_subject;
    QString m_uri;
};
