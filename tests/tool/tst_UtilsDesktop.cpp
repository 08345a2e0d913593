// The UI facade's desktop helpers and links, through URL handlers in place of the desktop, and the
// application behind the facade, through a port that records what it is asked.
#include "tst_Utils.h"

// Receives what the desktop is asked to open, in place of the desktop.
class UrlSink : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls << url; }
};

// Stand-ins named like the handles QML passes: the facade tells them apart by class name only.
// File-local, so that they do not meet the real handles of the core library in the program.
namespace {
class CallGui : public QObject {
    Q_OBJECT
};
class ConferenceInfoGui : public QObject {
    Q_OBJECT
};
} // namespace

// A main window that counts the error popups it is asked to show.
class PopupWindow : public QObject {
    Q_OBJECT
public:
    int popups = 0;
    Q_INVOKABLE void showInformationPopup(const QVariant &, const QVariant &, const QVariant &) { ++popups; }
};

// The application's side of the facade, recording what the facade asks of it.
class RecordingPort : public QObject, public IFacadePort {
    Q_OBJECT
public:
    PopupWindow mainWindow;
    QObject callsWindow;
    QList<QObject *> callsWindowFor;
    std::optional<TavrelEnums::MediaEncryption> chosenEncryption;
    QList<int> placedWith;
    QStringList failed;

    bool coreStarted() const override { return false; }
    QQmlEngine *engine() const override { return nullptr; }
    QLocale locale() const override { return QLocale(); }
    QObject *getMainWindow() const override { return const_cast<PopupWindow *>(&mainWindow); }
    QObject *getLastActiveWindow() const override { return nullptr; }
    void setLastActiveWindow(QObject *) override {}
    QObject *getOrCreateCallsWindow(QObject *call) override {
        callsWindowFor << call;
        return &callsWindow;
    }
    void closeCallsWindow() override {}
    bool keepCallsWindowInBackground() const override { return false; }
    std::optional<TavrelEnums::MediaEncryption> defaultMediaEncryption() const override { return chosenEncryption; }
    void callFailed(const QString &address) override { failed << address; }
    void playDtmf(char, int) override {}
    void followAccounts(VariantObject *) override {}
    void followContacts(VariantObject *, const QString &) override {}
    bool filesEncrypted() const override { return false; }
    // The test thread stands in for the SDK thread: steps run from its event loop.
    bool postToSdk(std::function<void()> step) override {
        QMetaObject::invokeMethod(this, std::move(step), Qt::QueuedConnection);
        return true;
    }
    bool createCall(const QString &, const QVariantMap &, const QString &, const QHash<QString, QString> &,
                    TavrelEnums::MediaEncryption mediaEncryption, QString *error, bool) override {
        placedWith << int(mediaEncryption);
        *error = u"refused"_s;
        return false;
    }
    bool createGroupCall(const QString &, const QStringList &, QString *) override { return false; }
    QVariant displayName(const QString &) override { return QVariant(); }
    bool isMe(const QString &) override { return false; }
    bool isLocal(const QString &) override { return false; }
    bool haveAccount() override { return false; }
    QString interpretUrl(const QString &uri) override { return uri; }
    QVariant localAccount(const QString &) override { return QVariant(); }
    bool hasContact(const QString &) override { return false; }
    QVariant contact(const QString &) override { return QVariant(); }
    QVariant contactAvatar(const QString &) override { return QVariant(); }
    QVariant contactSecurityLevel(const QString &, bool) override { return QVariant(); }
};

void TestUtils::shareByEmail_data() {
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("receiver");
    QTest::newRow("plain") << u"Contact"_s << u"BEGIN:VCARD"_s << QString();
    QTest::newRow("delimiters stay in their value")
        << u"a&b=c #1 %20"_s << u"x&subject=evil\nline 2"_s << u"bob@example.org"_s;
    QTest::newRow("non-ASCII") << u"Grüße"_s << u"日本"_s << u"zoë@example.org"_s;
}

void TestUtils::shareByEmail() {
    QFETCH(QString, subject);
    QFETCH(QString, body);
    QFETCH(QString, receiver);
    UrlSink sink;
    QDesktopServices::setUrlHandler(u"mailto"_s, &sink, "open");
    Utils::shareByEmail(subject, body, u"/tmp/ignored"_s, receiver);
    QDesktopServices::unsetUrlHandler(u"mailto"_s);
    QCOMPARE(sink.urls.size(), 1);
    const QUrl url = sink.urls.constFirst();
    QCOMPARE(url.scheme(), u"mailto"_s);
    QCOMPARE(url.path(), QString());
    const QUrlQuery query(url);
    const auto items = query.queryItems(QUrl::FullyDecoded);
    QCOMPARE(items.size(), 3);
    QCOMPARE(items.at(0), (std::pair<QString, QString>(u"to"_s, receiver)));
    QCOMPARE(items.at(1), (std::pair<QString, QString>(u"subject"_s, subject)));
    QCOMPARE(items.at(2), (std::pair<QString, QString>(u"body"_s, body)));
}

void TestUtils::openNativeDialog() {
    UrlSink sink;
    QDesktopServices::setUrlHandler(u"file"_s, &sink, "open");
    QVERIFY(Utils::openNativeDialog());
    QVERIFY(Utils::openNativeDialog(m_dir.path()));
    QVERIFY(Utils::openNativeDialog(QUrl::fromLocalFile(m_dir.path()).toString()));
    // Only existing local folders: no file, no relative path, no option-looking text.
    QVERIFY(!Utils::openNativeDialog(file(u"plain.txt"_s, "x")));
    QVERIFY(!Utils::openNativeDialog(m_dir.filePath(u"missing"_s)));
    QVERIFY(!Utils::openNativeDialog(u"--help"_s));
    QVERIFY(!Utils::openNativeDialog(u"https://example.org/"_s));
    QDesktopServices::unsetUrlHandler(u"file"_s);
    QCOMPARE(sink.urls, (QList<QUrl>{QUrl::fromLocalFile(QDir::homePath()), QUrl::fromLocalFile(m_dir.path()),
                                    QUrl::fromLocalFile(m_dir.path())}));
}

void TestUtils::clipboardAndCursor() {
    QVERIFY(Utils::copyToClipboard(u"+33 6 12"_s));
    QCOMPARE(Utils::getClipboardText(), u"+33 6 12"_s);
    QVERIFY(!Utils::copyToClipboard(QString()));
    Utils::setGlobalCursor(Qt::PointingHandCursor);
    Utils::setGlobalCursor(Qt::PointingHandCursor);
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::PointingHandCursor);
    Utils::restoreGlobalCursor();
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    Utils::setGlobalCursor(Qt::PointingHandCursor);
    Utils::setGlobalCursor(Qt::IBeamCursor);
    Utils::restoreGlobalCursor();
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::PointingHandCursor);
    Utils::restoreGlobalCursor();
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

void TestUtils::randomIndex() {
    for (int i = 0; i < 20; ++i) {
        QCOMPARE(Utils::getRandomIndex(1), 0);
        QCOMPARE(Utils::getRandomIndex(0), 0);
        const int index = Utils::getRandomIndex(3);
        QVERIFY(index >= 0 && index < 3);
    }
}

// Only web, mail, phone and SIP links go to the desktop; a file:, script or custom-scheme
// link from a peer's or a server's text is refused and never reaches a handler.
void TestUtils::openExternalLink_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("https") << u"https://example.org/help"_s << true;
    QTest::newRow("http") << u"http://example.org"_s << true;
    QTest::newRow("upper-case scheme") << u"HTTPS://example.org"_s << true;
    QTest::newRow("mailto") << u"mailto:support@example.org"_s << true;
    QTest::newRow("tel") << u"tel:+33612345678"_s << true;
    QTest::newRow("sip") << u"sip:alice@example.org"_s << true;
    QTest::newRow("sips") << u"sips:alice@example.org"_s << true;
    QTest::newRow("file") << u"file:///etc/passwd"_s << false;
    QTest::newRow("javascript") << u"javascript:alert(1)"_s << false;
    QTest::newRow("custom scheme") << u"smb://host/share"_s << false;
    QTest::newRow("web link without host") << u"https:///etc/passwd"_s << false;
    QTest::newRow("relative") << u"/etc/passwd"_s << false;
    QTest::newRow("empty") << QString() << false;
}

void TestUtils::openExternalLink() {
    QFETCH(QString, link);
    QFETCH(bool, allowed);
    QCOMPARE(Utils::isExternalLinkAllowed(link), allowed);
    UrlSink sink;
    const QStringList schemes = {u"http"_s, u"https"_s, u"mailto"_s, u"tel"_s, u"sip"_s, u"sips"_s,
                                 u"file"_s, u"javascript"_s, u"smb"_s};
    for (const QString &scheme : schemes)
        QDesktopServices::setUrlHandler(scheme, &sink, "open");
    if (!allowed)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"link refused"_s));
    QCOMPARE(Utils::openExternalLink(link), allowed);
    for (const QString &scheme : schemes)
        QDesktopServices::unsetUrlHandler(scheme);
    QCOMPARE(sink.urls.size(), allowed ? 1 : 0);
    if (allowed)
        QCOMPARE(sink.urls.first(), QUrl(link));
}

// Without a registered application (QML tests, tools) the facade answers none and acts on
// nothing, as it must when no application runs.
void TestUtils::withoutApplicationNothingIsReached() {
    QCOMPARE(IFacadePort::instance(), nullptr);
    CallGui call;
    ConferenceInfoGui meeting;
    QCOMPARE(Utils::getMainWindow(), nullptr);
    QCOMPARE(Utils::getLastActiveWindow(), nullptr);
    QCOMPARE(Utils::getOrCreateCallsWindow(&call), nullptr);
    Utils::openCallsWindow(&call);
    Utils::setupConference(&meeting);
    Utils::showInformationPopup(u"t"_s, u"d"_s);
    Utils::createCall(u"sip:bob@example.org"_s);
    Utils::createGroupCall(u"s"_s, {u"sip:bob@example.org"_s});
    Utils::openContactAtAddress(u"sip:bob@example.org"_s);
    Utils::playDtmf(u"1"_s);
    QCOMPARE(Utils::getDisplayName(u"sip:bob@example.org"_s), nullptr);
    QCOMPARE(Utils::haveAccount(), nullptr);
    QCOMPARE(meeting.property("conferenceInfo"), QVariant());
}

// QML hands the calls window a call handle or nothing; any other object counts as none, and
// a meeting goes to the window only as a meeting handle.
void TestUtils::callsWindowTakesOnlyCallHandles_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("handedOn");
    QTest::newRow("call") << u"call"_s << true;
    QTest::newRow("other object") << u"other"_s << false;
    QTest::newRow("meeting") << u"meeting"_s << false;
    QTest::newRow("none") << QString() << false;
}

void TestUtils::callsWindowTakesOnlyCallHandles() {
    QFETCH(QString, kind);
    QFETCH(bool, handedOn);
    RecordingPort port;
    IFacadePort::setInstance(&port);
    CallGui call;
    ConferenceInfoGui meeting;
    QObject other;
    QObject *object = kind == u"call"_s ? static_cast<QObject *>(&call)
                      : kind == u"meeting"_s ? static_cast<QObject *>(&meeting)
                      : kind == u"other"_s   ? &other
                                             : nullptr;
    QCOMPARE(Utils::getOrCreateCallsWindow(object), &port.callsWindow);
    QCOMPARE(port.callsWindowFor, QList<QObject *>{handedOn ? object : nullptr});
    port.callsWindowFor.clear();
    Utils::openCallsWindow(object);
    QCOMPARE(port.callsWindowFor.size(), handedOn ? 1 : 0);
    Utils::setupConference(object);
    const bool isMeeting = kind == u"meeting"_s;
    QCOMPARE(port.callsWindow.property("conferenceInfo").value<QObject *>(), isMeeting ? object : nullptr);
    IFacadePort::setInstance(nullptr);
}

// A call without an encryption of its own takes the user's; a refusal reaches the call list
// and the main window's error popup.
void TestUtils::createCallTakesTheChosenEncryption_data() {
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("placed");
    const int none = int(TavrelEnums::MediaEncryption::None);
    const int srtp = int(TavrelEnums::MediaEncryption::Srtp);
    const int zrtp = int(TavrelEnums::MediaEncryption::Zrtp);
    QTest::newRow("chosen") << none << srtp;
    QTest::newRow("own") << zrtp << zrtp;
}

void TestUtils::createCallTakesTheChosenEncryption() {
    QFETCH(int, asked);
    QFETCH(int, placed);
    RecordingPort port;
    port.chosenEncryption = TavrelEnums::MediaEncryption::Srtp;
    IFacadePort::setInstance(&port);
    Utils::createConferenceCall(u"sip:conf@example.org"_s);
    Utils::createCall(u"sip:bob@example.org"_s, {}, TavrelEnums::MediaEncryption(asked));
    QTRY_COMPARE(port.failed.size(), 2);
    QCOMPARE(port.placedWith, (QList<int>{int(TavrelEnums::MediaEncryption::Srtp), placed}));
    QCOMPARE(port.failed, (QStringList{u"sip:conf@example.org"_s, u"sip:bob@example.org"_s}));
    QCOMPARE(port.mainWindow.popups, 2);
    IFacadePort::setInstance(nullptr);
}

#include "tst_UtilsDesktop.moc"
