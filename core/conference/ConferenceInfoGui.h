// The QML handle of a stored meeting; GUI thread.
// MINIMAL PLACEHOLDER of the meetings subsystem: an empty handle, enough for the facade to hand a
// meeting to the call window (property "conferenceInfo"). The meetings subsystem replaces it
// with the handle over its meeting object.
#pragma once

#include "tool/thread/AbstractObject.h"

#include <QObject>

class ConferenceInfoGui : public QObject, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT

public:
    explicit ConferenceInfoGui(QObject *parent = nullptr);
    ~ConferenceInfoGui() override;
};
