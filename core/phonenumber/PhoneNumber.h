// One dial plan of the SDK as a read-only object for the country-code picker; GUI thread.
#pragma once

#include "tool/thread/AbstractObject.h"

#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <memory>

namespace tavrel {
class DialPlan;
}

// Copied once when it is made; owned by the application, never by the QML engine.
class PhoneNumber : public QObject, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT
    Q_PROPERTY(QString flag MEMBER m_flag CONSTANT)
    Q_PROPERTY(int nationalNumberLength MEMBER m_nationalNumberLength CONSTANT)
    Q_PROPERTY(QString countryCallingCode MEMBER m_countryCallingCode CONSTANT)
    Q_PROPERTY(QString isoCountryCode MEMBER m_isoCountryCode CONSTANT)
    Q_PROPERTY(QString internationalCallPrefix MEMBER m_internationalCallPrefix CONSTANT)
    Q_PROPERTY(QString country MEMBER m_country CONSTANT)

public:
    // SDK thread: copies the plan, then moves the object to the GUI thread.
    static QSharedPointer<PhoneNumber> create(const std::shared_ptr<tavrel::DialPlan> &dialPlan);
    explicit PhoneNumber(const std::shared_ptr<tavrel::DialPlan> &dialPlan);
    ~PhoneNumber() override;

    QString getFlag() const { return m_flag; }
    int getNationalNumberLength() const { return m_nationalNumberLength; }
    // Digits without "+".
    QString getCountryCallingCode() const { return m_countryCallingCode; }
    QString getIsoCountryCode() const { return m_isoCountryCode; }
    QString getInternationalCallPrefix() const { return m_internationalCallPrefix; }
    QString getCountry() const { return m_country; }

private:
    QString m_flag;
    int m_nationalNumberLength = 0;
    QString m_countryCallingCode;
    QString m_isoCountryCode;
    QString m_internationalCallPrefix;
    QString m_country;
};
