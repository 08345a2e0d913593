#include "app/App.h"
#include "core/edge/EdgeStatusCore.h"
#include "tests/support/AppOnPrivateBus.h"
#include "tool/Utils.h"
#include "tool/accessibility/AccessibilityHelper.h"
#include "tool/accessibility/Announcer.h"
#include "tool/constants/Constants.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QAbstractItemModel>
#include <QGuiApplication>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

using namespace Qt::StringLiterals;

// The application's QML registrations, read back the way documents use them: every singleton
// from its own module, every type by its name, and the refusals with their reasons.
class TestAppQmlInterfaces : public QObject {
    Q_OBJECT

    std::unique_ptr<QQmlEngine> m_engine;

    // The created object, or null with the component's errors in `errors`.
    QObject *create(const QByteArray &qml, QString *errors) {
        QQmlComponent component(m_engine.get());
        component.setData(qml, QUrl(u"qrc:/test/Probe.qml"_s));
        QObject *object = component.create();
        *errors = component.errorString();
        if (object)
            object->setParent(m_engine.get());
        return object;
    }

private slots:
    void initTestCase() {
        App::initCppInterfaces();
        m_engine = std::make_unique<QQmlEngine>();
        m_engine->addImportPath(u"qrc:/qt/qml"_s);
        App::initQmlEngine(m_engine.get());
    }

    void cleanupTestCase() { m_engine.reset(); }

    // Each singleton resolves from the module named after it; the class tells which provider ran.
    void singletons_data() {
        QTest::addColumn<QByteArray>("module");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("className");
        QTest::newRow("AppCpp") << QByteArray("Tavrel") << QByteArray("AppCpp") << u"App"_s;
        QTest::newRow("UtilsCpp") << QByteArray("UtilsCpp") << QByteArray("UtilsCpp") << u"Utils"_s;
        QTest::newRow("ConstantsCpp") << QByteArray("ConstantsCpp") << QByteArray("ConstantsCpp") << u"Constants"_s;
        QTest::newRow("EnumsToStringCpp") << QByteArray("EnumsToStringCpp") << QByteArray("EnumsToStringCpp")
                                          << u"EnumsToString"_s;
        QTest::newRow("SettingsCpp") << QByteArray("SettingsCpp") << QByteArray("SettingsCpp") << u"SettingsCore"_s;
        QTest::newRow("EdgeStatusCpp") << QByteArray("EdgeStatusCpp") << QByteArray("EdgeStatusCpp")
                                       << u"EdgeStatusCore"_s;
        QTest::newRow("UpdateCpp") << QByteArray("UpdateCpp") << QByteArray("UpdateCpp") << u"UpdateCore"_s;
        QTest::newRow("RoleCpp") << QByteArray("RoleCpp") << QByteArray("RoleCpp")
                                 << u"quillet::platform::PhoneRoleClient"_s;
        QTest::newRow("SupervisorCpp") << QByteArray("SupervisorCpp") << QByteArray("SupervisorCpp")
                                       << u"SupervisorCore"_s;
        QTest::newRow("AnnouncerCpp") << QByteArray("AnnouncerCpp") << QByteArray("AnnouncerCpp") << u"Announcer"_s;
        QTest::newRow("DesktopToolsCpp") << QByteArray("DesktopToolsCpp") << QByteArray("DesktopToolsCpp")
                                         << u"DesktopTools"_s;
        QTest::newRow("AccessibilityHelperCpp") << QByteArray("AccessibilityHelperCpp")
                                                << QByteArray("AccessibilityHelperCpp") << u"AccessibilityHelper"_s;
    }

    // Announcements go for the given object, else for the main window, else nowhere; from QML
    // in every arity, polite unless asked to be assertive.
    void accessibilityAnnouncements() {
        QSignalSpy announced(AccessibilityHelper::announcer(), &Announcer::announced);
        QVERIFY(announced.isValid());
        App *app = App::getInstance();
        QVERIFY(!app->getMainWindow());
        AccessibilityHelper::announceMessage(u"nobody hears this"_s);
        QCOMPARE(announced.count(), 0);

        QObject target;
        AccessibilityHelper::announceMessage(u"to the target"_s, &target, true);
        QCOMPARE(announced.count(), 1);
        QCOMPARE(announced.at(0).at(0).value<QObject *>(), &target);
        QCOMPARE(announced.at(0).at(1).toString(), u"to the target"_s);
        QCOMPARE(announced.at(0).at(2).value<Announcer::Politeness>(), Announcer::Assertive);

        QObject window;
        app->setMainWindow(&window);
        QString errors;
        QObject *probe = create("import QtQuick\nimport AccessibilityHelperCpp\nQtObject {"
                                " Component.onCompleted: AccessibilityHelperCpp.announceMessage(\"from QML\") }",
                                &errors);
        QVERIFY2(probe, qPrintable(errors));
        QCOMPARE(announced.count(), 2);
        QCOMPARE(announced.at(1).at(0).value<QObject *>(), &window);
        QCOMPARE(announced.at(1).at(1).toString(), u"from QML"_s);
        QCOMPARE(announced.at(1).at(2).value<Announcer::Politeness>(), Announcer::Polite);
        app->setMainWindow(nullptr);
    }
    void singletons() {
        QFETCH(QByteArray, module);
        QFETCH(QByteArray, name);
        QFETCH(QString, className);
        QString errors;
        QObject *probe = create("import QtQuick\nimport " + module + "\nQtObject { property var value: " + name + " }",
                                &errors);
        QVERIFY2(probe, qPrintable(errors));
        auto *singleton = probe->property("value").value<QObject *>();
        QVERIFY(singleton);
        QCOMPARE(QString::fromLatin1(singleton->metaObject()->className()), className);
    }

    // The application's own objects are handed out, never copies, and QML never owns them;
    // the factories' objects are children of the engine.
    void singletonOwners() {
        QString errors;
        QObject *probe = create("import QtQuick\nimport Tavrel\nimport UtilsCpp\nimport EdgeStatusCpp\n"
                                "QtObject { property var app: AppCpp; property var utils: UtilsCpp;"
                                " property var edge: EdgeStatusCpp }",
                                &errors);
        QVERIFY2(probe, qPrintable(errors));
        auto *app = probe->property("app").value<QObject *>();
        QCOMPARE(app, App::getInstance());
        QCOMPARE(QQmlEngine::objectOwnership(app), QQmlEngine::CppOwnership);
        QCOMPARE(probe->property("edge").value<QObject *>(), App::getInstance()->getEdgeStatus());
        auto *utils = probe->property("utils").value<QObject *>();
        QVERIFY(qobject_cast<Utils *>(utils));
        QCOMPARE(utils->parent(), m_engine.get());
    }

    // The supervision session and its controller are read through the supervisor list with
    // their module's enumeration; QML can make neither.
    void supervisionModule() {
        QString errors;
        QObject *probe = create("import QtQuick\nimport SupervisorCpp\nimport RururarEzov.Supervisor\n"
                                "QtObject { property bool listen: SupervisorCpp.session.controller.mode === SupervisorMode.Listen"
                                " && SupervisorMode.Join === 2;"
                                " property bool idle: !SupervisorCpp.session.active && !SupervisorCpp.session.controller.available }",
                                &errors);
        QVERIFY2(probe, qPrintable(errors));
        QVERIFY(probe->property("listen").toBool());
        QVERIFY(probe->property("idle").toBool());
        for (const QByteArray &type : {QByteArray("SupervisorMode"), QByteArray("SupervisorCallSession")}) {
            QVERIFY(!create("import QtQuick\nimport RururarEzov.Supervisor\n" + type + " {}", &errors));
            QVERIFY2(errors.contains(u"belongs to"_s), qPrintable(errors));
        }
    }

    // Importing the documents' module alone does not bring the singletons of other modules.
    void singletonNeedsItsModule() {
        QString errors;
        QObject *probe =
            create("import QtQuick\nimport Tavrel\nQtObject { property bool seen: typeof UtilsCpp !== 'undefined' }",
                   &errors);
        QVERIFY2(probe, qPrintable(errors));
        QCOMPARE(probe->property("seen").toBool(), false);
    }

    // Types of the module Tavrel: made from QML, or refused with the reason QML shows.
    void types_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("FPSCounter") << QByteArray("FPSCounter {}") << QString();
        QTest::newRow("PhoneNumberProxy") << QByteArray("PhoneNumberProxy {}") << QString();
        QTest::newRow("VariantList") << QByteArray("VariantList {}") << QString();
        QTest::newRow("CallProxy") << QByteArray("CallProxy {}") << QString();
        QTest::newRow("FriendGui") << QByteArray("FriendGui {}") << QString();
        QTest::newRow("MagicSearchProxy") << QByteArray("MagicSearchProxy {}") << QString();
        QTest::newRow("CameraGui") << QByteArray("CameraGui {}") << QString();
        QTest::newRow("DialGuard") << QByteArray("DialGuard {}") << QString();
        QTest::newRow("DialLatch") << QByteArray("DialLatch {}") << QString();
        QTest::newRow("ScreenProxy") << QByteArray("ScreenProxy {}") << QString();
        // Handles QML may make itself: over no conference, over no participant.
        QTest::newRow("ConferenceGui") << QByteArray("ConferenceGui {}") << QString();
        QTest::newRow("ParticipantGui") << QByteArray("ParticipantGui {}") << QString();
        // A new meeting.
        QTest::newRow("ConferenceInfoGui") << QByteArray("ConferenceInfoGui {}") << QString();
        QTest::newRow("ScreenList") << QByteArray("ScreenList {}") << u"Uncreatable"_s;
        QTest::newRow("DownloadablePayloadTypeCore") << QByteArray("DownloadablePayloadTypeCore {}")
                                                     << u"Uncreatable"_s;
        QTest::newRow("CallCore") << QByteArray("CallCore {}") << u"Uncreatable"_s;
        QTest::newRow("AccountCore") << QByteArray("AccountCore {}") << u"Uncreatable"_s;
        QTest::newRow("ConferenceCore") << QByteArray("ConferenceCore {}") << u"Uncreatable"_s;
        QTest::newRow("FriendCore") << QByteArray("FriendCore {}") << u"Uncreatable"_s;
        QTest::newRow("MagicSearchList") << QByteArray("MagicSearchList {}") << u"Uncreatable"_s;
        QTest::newRow("ConferenceInfoCore") << QByteArray("ConferenceInfoCore {}") << u"Uncreatable"_s;
        QTest::newRow("PhoneNumber") << QByteArray("PhoneNumber {}") << u"Uncreatable"_s;
        QTest::newRow("TavrelEnums") << QByteArray("TavrelEnums {}") << u"Only enums"_s;
        // Made only by C++: QML knows the type but has nothing to construct it with.
        QTest::newRow("CallGui") << QByteArray("CallGui {}") << u"Element is not creatable."_s;
        QTest::newRow("VariantObject") << QByteArray("VariantObject {}") << u"Element is not creatable."_s;
    }
    void types() {
        QFETCH(QByteArray, body);
        QFETCH(QString, refusal);
        QString errors;
        QObject *probe = create("import QtQuick\nimport Tavrel\nItem { property var made: " + body + " }", &errors);
        if (refusal.isEmpty()) {
            QVERIFY2(probe, qPrintable(errors));
            QVERIFY(probe->property("made").value<QObject *>());
        } else {
            QVERIFY(!probe);
            QVERIFY2(errors.contains(refusal), qPrintable(errors));
        }
    }

    // The screen-sharing picker names the list's modes; screens fill the proxy at once.
    void screenProxyModeFromQml() {
        QString errors;
        QObject *probe = create("import QtQuick\nimport Tavrel\nItem {\n"
                                " property var screens: ScreenProxy { mode: ScreenList.SCREENS }\n"
                                " property var windows: ScreenProxy { mode: ScreenList.WINDOWS }\n}",
                                &errors);
        QVERIFY2(probe, qPrintable(errors));
        auto *screens = probe->property("screens").value<QAbstractItemModel *>();
        auto *windows = probe->property("windows").value<QAbstractItemModel *>();
        QVERIFY(screens && windows);
        QCOMPARE(screens->rowCount(), int(QGuiApplication::screens().size()));
        QCOMPARE(windows->rowCount(), 0);
    }

    // A screen's guard over the application's pre-dial object asks its gate: an unknown number
    // waits for its check, a SIP name dials; with the object missing it refuses.
    void dialGuardOverApplicationGate() {
        QString errors;
        QObject *probe = create("import QtQuick\nimport Tavrel\nItem {\n"
                                " DialGuard { id: wired; preDial: AppCpp.preDial }\n"
                                " DialGuard { id: bare }\n"
                                " property string wiredAction: wired.checkNumber('+15550100000').action\n"
                                " property string addressAction: wired.checkAddress('sip:alice@example.org').action\n"
                                " property string bareAction: bare.checkNumber('+15550100000').action\n}",
                                &errors);
        QVERIFY2(probe, qPrintable(errors));
        QVERIFY(App::getInstance()->getPreDial());
        QCOMPARE(probe->property("wiredAction").toString(), u"wait"_s);
        QCOMPARE(probe->property("addressAction").toString(), u"dial"_s);
        QCOMPARE(probe->property("bareAction").toString(), u"refuse"_s);
    }

    // Every type the application registers builds its enum scope without a name clash: a type
    // whose properties use TavrelEnums would otherwise take in that namespace's values unscoped,
    // and "None" or "Error" would mean whichever enum was read last.
    void enumScopesWithoutClash_data() {
        QTest::addColumn<QString>("type");
        QFile source(QStringLiteral(RURU_QML_REGISTRATIONS));
        QVERIFY2(source.open(QIODevice::ReadOnly), qPrintable(source.fileName()));
        static const QRegularExpression registration(uR"re(qmlRegister\w*Type<[\w:]+>\(\s*\w+\s*,\s*1\s*,\s*0\s*,\s*"(\w+)")re"_s);
        auto it = registration.globalMatch(QString::fromUtf8(source.readAll()));
        QSet<QString> seen;
        while (it.hasNext()) {
            const QString type = it.next().captured(1);
            if (!seen.contains(type))
                QTest::newRow(qPrintable(type)) << type;
            seen.insert(type);
        }
        QVERIFY(seen.contains(u"MagicSearchProxy"_s));
    }
    void enumScopesWithoutClash() {
        QFETCH(QString, type);
        QTest::failOnWarning(QRegularExpression(u"name clash|conflicting items"_s));
        QString errors;
        const QByteArray qml = "import QtQuick\nimport Tavrel\nimport CustomControls\nQtObject { property var probe: typeof "
                               + type.toUtf8() + ".NoSuchValue }";
        QObject *probe = create(qml, &errors);
        // The type is in scope (every row is registered under the documents' module) and has no
        // such value: the read gives undefined rather than an error or another enum's value.
        QVERIFY2(probe, qPrintable(errors));
        QCOMPARE(probe->property("probe").toString(), u"undefined"_s);
    }

    // Property types and enums read from documents: a CallGui-typed property, a call state.
    void typeNamesResolve() {
        QString errors;
        QObject *probe = create("import QtQuick\nimport Tavrel\nimport CustomControls\n"
                                "Item { property CallGui call: null; property ConferenceGui conference: null;"
                                " property FriendGui contact: null; property ConferenceInfoGui meeting: null;"
                                " property int released: TavrelEnums.CallState.Released;"
                                " property bool kb: FocusHelper.keyboardFocus }",
                                &errors);
        QVERIFY2(probe, qPrintable(errors));
        QCOMPARE(probe->property("released").toInt(), int(TavrelEnums::CallState::Released));
    }
};

int main(int argc, char *argv[]) {
    return runWithAppOnPrivateBus<TestAppQmlInterfaces>(argc, argv, false);
}

#include "tst_AppQmlInterfaces.moc"
