/*
 * Fills a list model with the SDK's dial plans without holding up the GUI thread. The constructor
 * leaves the list empty and hands a job to the core model, which runs it in the SDK thread. The
 * job builds the numbers there and posts them to the application's thread, where one reset shows
 * them.
 */
#include "PhoneNumberList.h"

#include "PhoneNumber.h"
#include "model/core/CoreModel.h"
#include "sdk/Factory.h"
#include "tool/thread/Thread.h"

#include <QCoreApplication>
#include <QPointer>
#include <QQmlEngine>

DEFINE_ABSTRACT_OBJECT(PhoneNumberList)

QSharedPointer<PhoneNumberList> PhoneNumberList::create() {
    auto list = QSharedPointer<PhoneNumberList>(new PhoneNumberList(), &QObject::deleteLater);
    if (QCoreApplication *application = QCoreApplication::instance())
        list->moveToThread(application->thread());
    return list;
}

PhoneNumberList::PhoneNumberList(QObject *parent) : ListProxy(parent) {
    Thread::mustBeInMainThread(getClassName());
    QQmlEngine::setObjectOwnership(this, QQmlEngine::CppOwnership);
    const auto coreModel = CoreModel::getInstance();
    if (!coreModel) {
        qWarning().noquote() << log().arg(u"no core owner: the dial plans cannot be read"_qs);
        return;
    }
    // The job holds the list weakly: a list gone by the time the plans are read, or by the time
    // they come back, is not touched.
    QPointer<PhoneNumberList> self(this);
    QMetaObject::invokeMethod(coreModel.get(), [self]() {
        Thread::mustBeInTavrelThread(u"[PhoneNumberList] fetch"_qs);
        if (self.isNull())
            return;
        // Built in this job because the PhoneNumber constructor insists on the SDK thread.
        QList<QSharedPointer<PhoneNumber>> numbers;
        for (const auto &plan : tavrel::Factory::get()->getDialPlans())
            numbers << PhoneNumber::create(plan);
        QMetaObject::invokeMethod(QCoreApplication::instance(), [self, numbers]() {
            Thread::mustBeInMainThread(u"[PhoneNumberList] fill"_qs);
            // The list is also destroyed in this thread, so it cannot vanish between the test and
            // the reset.
            if (self)
                self->resetData(numbers);
        });
    });
}

PhoneNumberList::~PhoneNumberList() {
    Thread::mustBeInMainThread(u"~%1"_qs.arg(getClassName()));
}
