// The sign-in page object as QML gets it: one LoginPageCpp for every engine, never deleted
// by an engine, its properties and signals forwarding the page rules; and the edge road when
// no edge can be offered (no edge service here), which ends the attempt at once.
#include "app/App.h"
#include "core/login/LoginPage.h"
#include "tests/support/CoreModelFixture.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
const QString Retrying = u"Can't connect right now, retrying"_s + QChar(0x2026);

// The singleton as a QML document of the engine sees it.
QObject *singletonOf(QQmlEngine &engine) {
    QQmlComponent component(&engine);
    component.setData("import QtQml\nimport Tavrel\nQtObject { property QtObject page: LoginPageCpp }", QUrl());
    std::unique_ptr<QObject> holder(component.create());
    if (!holder)
        return nullptr;
    return holder->property("page").value<QObject *>();
}
} // namespace

class TestLoginPage : public QObject, private CoreModelFixture {
    Q_OBJECT
private slots:
    void initTestCase() {
        App::initCppInterfaces();
        QVERIFY(startCoreModel(u"rurutestloginpage"_s, "[ui]\nrc_version=10\n"));
    }
    void cleanup() { waitSdkIdle(); }
    void cleanupTestCase() {
        stopCoreModel();
        App::getInstance()->clean();
    }

    // A second engine gets the same page, and an engine going away leaves it alive.
    void oneInstanceForEveryEngine() {
        QPointer<QObject> first;
        {
            QQmlEngine engine;
            first = singletonOf(engine);
            QVERIFY(first);
            QVERIFY(qobject_cast<LoginPage *>(first.data()));
        }
        QVERIFY(first); // the engine did not delete it
        QQmlEngine other;
        QCOMPARE(singletonOf(other), first.data());
    }

    // QML reads the page through its properties; input refused before any work shows the
    // fixed text; the state the self-test sets reaches the screen.
    void propertiesForward() {
        QQmlEngine engine;
        auto *page = qobject_cast<LoginPage *>(singletonOf(engine));
        QVERIFY(page);
        QSignalSpy error(page, &LoginPage::errorMessageChanged);
        page->signIn(u"ana"_s, u"   "_s);
        QCOMPARE(error.size(), 1);
        QCOMPARE(page->property("errorMessage").toString(), u"Username or password is wrong."_s);
        QCOMPARE(page->property("busy").toBool(), false);
        QSignalSpy state(page, &LoginPage::registrationStateChanged);
        page->setRegistrationState(TavrelEnums::RegistrationState::Ok);
        QCOMPARE(state.size(), 1);
        QCOMPARE(page->property("registrationState").toInt(), int(TavrelEnums::RegistrationState::Ok));
        page->resetAfterSignOut();
        QCOMPARE(page->property("registrationState").toInt(), int(TavrelEnums::RegistrationState::None));
        QCOMPARE(page->property("errorMessage").toString(), QString());
    }

    // No edge can be offered: the attempt ends at once with Failed and the retrying text, and
    // the page is free again.
    void noEdge() {
        QQmlEngine engine;
        auto *page = qobject_cast<LoginPage *>(singletonOf(engine));
        QVERIFY(page);
        QSignalSpy busy(page, &LoginPage::busyChanged);
        page->signIn(u"ana"_s, u"secret-ana"_s);
        QVERIFY(page->busy());
        QTRY_VERIFY(!page->busy());
        QCOMPARE(busy.size(), 2);
        QCOMPARE(page->registrationState(), TavrelEnums::RegistrationState::Failed);
        QCOMPARE(page->errorMessage(), Retrying);
        QVERIFY(!page->badIds());
        page->resetAfterSignOut();
    }
};

int main(int argc, char *argv[]) {
    App app(argc, argv);
    TestLoginPage test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_LoginPage.moc"
