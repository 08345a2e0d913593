/*
 * Copies the fields of one SDK dial plan while in the SDK thread, then hands the finished object
 * to the GUI thread, where it must also be destroyed.
 */
#include "PhoneNumber.h"

#include "sdk/DialPlan.h"
#include "tool/Utils.h"
#include "tool/thread/Thread.h"

#include <QCoreApplication>
#include <QQmlEngine>

DEFINE_ABSTRACT_OBJECT(PhoneNumber)

QSharedPointer<PhoneNumber> PhoneNumber::create(const std::shared_ptr<tavrel::DialPlan> &dialPlan) {
    // The last reference may drop in any thread; deleteLater leaves the deletion to the event loop
    // of the thread the object lives in, as the destructor demands.
    auto number = QSharedPointer<PhoneNumber>(new PhoneNumber(dialPlan), &QObject::deleteLater);
    if (QCoreApplication *application = QCoreApplication::instance())
        number->moveToThread(application->thread());
    return number;
}

PhoneNumber::PhoneNumber(const std::shared_ptr<tavrel::DialPlan> &dialPlan) {
    Thread::mustBeInTavrelThread(getClassName());
    QQmlEngine::setObjectOwnership(this, QQmlEngine::CppOwnership);
    // A null plan still gives an object: empty strings and a length of 0.
    if (!dialPlan)
        return;
    m_flag = Utils::coreStringToAppString(dialPlan->getFlag());
    m_nationalNumberLength = dialPlan->getNationalNumberLength();
    m_countryCallingCode = Utils::coreStringToAppString(dialPlan->getCountryCallingCode());
    m_isoCountryCode = Utils::coreStringToAppString(dialPlan->getIsoCountryCode());
    m_internationalCallPrefix = Utils::coreStringToAppString(dialPlan->getInternationalCallPrefix());
    m_country = Utils::coreStringToAppString(dialPlan->getCountry());
}

PhoneNumber::~PhoneNumber() {
    Thread::mustBeInMainThread(u"~%1"_qs.arg(getClassName()));
}
