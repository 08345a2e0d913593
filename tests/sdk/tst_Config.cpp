/*
 * Checks the SDK's configuration store: parsing text and files, typed reads, writing back with
 * sync, the read-only factory layer under a file, and loading XML presets. The tests get a Config
 * from text or through the Factory, change it with the setters, and then judge it by its getters,
 * by dump, or by a second Config built from the same path. That second read matters because
 * setters change only memory, and sync is what puts the change on disk. File tests share one
 * temporary folder and keep apart by using their own file names. Log output is captured in one
 * test to prove that a refused line does not leak its value.
 */
#include "sdk/Config.h"
#include "sdk/Factory.h"
#include "sdk/LoggingService.h"
#include "sdk/LoggingServiceListener.h"
#include "sdk/TestControl.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using tavrel::Config;
using tavrel::Factory;
using tavrel::TestControl;

namespace {
// Opening with WriteOnly truncates, so a path used again by the next data row starts afresh. The
// QFile is closed when it goes out of scope, which flushes the content, so a Config created after
// this call sees the whole text.
void writeFile(const QString &path, const QByteArray &content) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// The SDK's log lines written while it is listening.
class LogLines : public tavrel::LoggingServiceListener {
public:
    void onLogMessageWritten(const std::shared_ptr<tavrel::LoggingService> &, const std::string &, tavrel::LogLevel,
                             const std::string &message) override {
        lines.push_back(message);
    }
    std::vector<std::string> lines;
};
} // namespace

// Qt Test runs the private slots as test functions. A slot whose name ends in _data is not a test:
// it fills the rows for the slot of the same name, which then runs once per row.
class TestConfig : public QObject {
    Q_OBJECT

private slots:
    void typedGetters_data();
    void typedGetters();
    void factoryLayerIsReadOnlyDefault();
    void lockEntryIsAnOrdinaryEntry();
    void syncWritesAndIndependentConfigReadsBack();
    void syncFailsWhenForced();
    void syncFailsWhenFolderIsAFile();
    void stringConfigIsReadOnly();
    void sectionOrderFollowsFile();
    void cleanSectionAndEntry();
    void unreadableFileGivesNull();
    void xmlPreset();
    void brokenXmlWritesNothing();
    void refusedNames_data();
    void refusedNames();
    void refusedNameCreatesNoEntryAfterReload();
    void refusedNameInFile_data();
    void refusedNameInFile();
    void valueBlanksReadBack();
    void brokenSectionHeader_data();
    void brokenSectionHeader();
    void brokenFileIsKept();
    void manyKeysAndSections();

private:
    // Lives as long as the test object and deletes the folder with its content at the end. Files
    // from one test are still there for the next, so a new test needs a file name of its own.
    QTemporaryDir m_dir;
};

// The expected 7 and true are the defaults that typedGetters passes in, so a row with 7 means that
// the text was refused as a number. "12ab" gives 7 and not 12: a number must fill the whole value.
// For the bool column only the "zero" and "text false" rows differ from the default.
void TestConfig::typedGetters_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("asInt");
    QTest::addColumn<bool>("asBool");
    QTest::newRow("number") << "42" << 42 << true;
    QTest::newRow("zero") << "0" << 0 << false;
    QTest::newRow("negative") << "-2" << -2 << true;
    QTest::newRow("hex") << "0x10" << 16 << true;
    QTest::newRow("text true") << "true" << 7 << true;
    QTest::newRow("text false") << "false" << 7 << false;
    QTest::newRow("not a number") << "abc" << 7 << true; // defaults: 7 and true
    QTest::newRow("empty") << "" << 7 << true;
    QTest::newRow("number then text") << "12ab" << 7 << true;
}

void TestConfig::typedGetters() {
    QFETCH(QString, value);
    auto config = Config::createFromString("[s]\nk=" + value.toStdString() + "\n");
    QTEST(config->getInt("s", "k", 7), "asInt");
    QTEST(config->getBool("s", "k", true), "asBool");
    // The string getter returns the text as stored. In the "empty" row that is "" and not "d": an
    // entry with an empty value counts as present, though getInt falls back to its default for it.
    QCOMPARE(config->getString("s", "k", "d"), value.toStdString());
    QCOMPARE(config->getInt("s", "missing", 7), 7);
    QCOMPARE(config->getString("missing", "k", "d"), std::string("d"));
}

void TestConfig::factoryLayerIsReadOnlyDefault() {
    const QString rc = m_dir.filePath("layer-rc");
    const QString factory = m_dir.filePath("layer-factory");
    writeFile(rc, "[ui]\nown=1\nboth=own\n");
    writeFile(factory, "[ui]\nboth=factory\nonly_factory=5\n[app]\nx=1\n");
    auto config = Factory::get()->createConfigWithFactory(rc.toStdString(), factory.toStdString());
    QVERIFY(config);
    // The file's own value wins where both layers have the key, and the factory value shows
    // through where the file has none.
    QCOMPARE(config->getString("ui", "both", ""), std::string("own"));
    QCOMPARE(config->getInt("ui", "only_factory", 0), 5);
    QVERIFY(config->hasSection("app"));
    config->setInt("ui", "only_factory", 6);
    QCOMPARE(config->sync(), 0);
    // The factory file is never written; the value lands in the file.
    QFile factoryFile(factory);
    QVERIFY(factoryFile.open(QIODevice::ReadOnly));
    QVERIFY(factoryFile.readAll().contains("only_factory=5"));
    // Read without the factory layer, so what is found here was really written to the file. The 6
    // is there, while the section "app" is not: sync writes the config's own entries and does not
    // copy the factory's.
    auto reread = Factory::get()->createConfig(rc.toStdString());
    QCOMPARE(reread->getInt("ui", "only_factory", 0), 6);
    QVERIFY(!reread->hasSection("app"));
}

// A key with a slash gets no special treatment: it is stored under its full name and belongs to
// its section alone. The default of 1 in the getInt call differs from the stored 0, so the result
// can't come from the default.
void TestConfig::lockEntryIsAnOrdinaryEntry() {
    auto config = Config::createFromString("[edges]\nauto_failover=1\nauto_failover/readonly=0\n[ui]\nx=1\n");
    QVERIFY(config->hasEntry("edges", "auto_failover/readonly"));
    QCOMPARE(config->getInt("edges", "auto_failover/readonly", 1), 0);
    QVERIFY(!config->hasEntry("ui", "auto_failover/readonly"));
}

void TestConfig::syncWritesAndIndependentConfigReadsBack() {
    const QString rc = m_dir.filePath("sync-rc");
    // The file does not exist yet, and the config is still writable; sync creates it.
    auto config = Factory::get()->createConfig(rc.toStdString());
    QVERIFY(config);
    QVERIFY(!config->isReadonly());
    config->setBool("ui", "privacy_mode", true);
    config->setString("ui", "name", "line\nbreak");
    QCOMPARE(config->sync(), 0);
    auto second = Factory::get()->createConfig(config->getFilename());
    // The factory builds a new object for each call and does not hand out a shared one for the
    // same path. Without this the read-back below would only see the first object's memory.
    QVERIFY(second.get() != config.get());
    QCOMPARE(second->getBool("ui", "privacy_mode", false), true);
    // A value never spills onto a second line of the file.
    QCOMPARE(second->getString("ui", "name", ""), std::string("line break"));
    // Independent: a change in one does not show in the other.
    second->setInt("ui", "privacy_mode", 0);
    QCOMPARE(config->getBool("ui", "privacy_mode", false), true);
}

void TestConfig::syncFailsWhenForced() {
    // Tests run as root, whom file modes do not stop: the test control face forces the
    // failure instead.
    const QString rc = m_dir.filePath("forced-rc");
    writeFile(rc, "[ui]\nv=1\n");
    auto config = Factory::get()->createConfig(rc.toStdString());
    TestControl::forceSyncFailure(config, true);
    config->setInt("ui", "v", 2);
    QVERIFY(config->sync() != 0);
    // A fresh config shows what is on disk: still 1, so the failed sync left the old file intact.
    QCOMPARE(Factory::get()->createConfig(rc.toStdString())->getInt("ui", "v", 0), 1);
    TestControl::forceReadonly(config, true);
    QVERIFY(config->isReadonly());
    TestControl::forceSyncFailure(config, false);
    TestControl::forceReadonly(config, false);
    // No setter runs between the failed sync and this one, yet 2 reaches the file. A failed sync
    // must therefore keep the change pending and not mark it as saved.
    QCOMPARE(config->sync(), 0);
    QCOMPARE(Factory::get()->createConfig(rc.toStdString())->getInt("ui", "v", 0), 2);
}

void TestConfig::syncFailsWhenFolderIsAFile() {
    // A path under a regular file cannot be written, even by root.
    const QString blocker = m_dir.filePath("blocker");
    writeFile(blocker, "x");
    // Creation succeeds here, unlike for a path that is itself a folder: there is nothing to read,
    // so the config is empty, and the obstacle shows up as isReadonly and a failing sync.
    auto config = Factory::get()->createConfig((blocker + "/rc").toStdString());
    QVERIFY(config);
    QVERIFY(config->isReadonly());
    config->setInt("a", "b", 1);
    QVERIFY(config->sync() != 0);
}

// A config made from text has no file behind it, so its filename is empty and sync has nowhere to
// write and reports failure.
void TestConfig::stringConfigIsReadOnly() {
    auto config = Factory::get()->createConfigFromString("[a]\nb=1\n");
    QVERIFY(config->isReadonly());
    QVERIFY(config->sync() != 0);
    QVERIFY(config->getFilename().empty());
}

void TestConfig::sectionOrderFollowsFile() {
    // The second [zeta] reopens the first one: its key d joins a, and the section keeps its first
    // place in the order. The comment and the blank line leave no trace in the lists.
    auto config = Config::createFromString("# comment\n[zeta]\na=1\n[alpha]\nb=2\n\n[mid]\nc=3\n[zeta]\nd=4\n");
    const std::list<std::string> expected{"zeta", "alpha", "mid"};
    QCOMPARE(config->getSectionsNamesList(), expected);
    const std::list<std::string> keys{"a", "d"};
    QCOMPARE(config->getKeysNamesList("zeta"), keys);
    config->setInt("new", "x", 1);
    QCOMPARE(config->getSectionsNamesList().back(), std::string("new"));
}

void TestConfig::cleanSectionAndEntry() {
    auto config = Config::createFromString("[a]\nx=1\ny=2\n[b]\nz=3\n");
    config->cleanEntry("a", "x");
    QVERIFY(!config->hasEntry("a", "x"));
    QVERIFY(config->hasEntry("a", "y"));
    config->cleanSection("b");
    QVERIFY(!config->hasSection("b"));
    // The dump ends each section with a blank line, hence the two line feeds after the last entry.
    QCOMPARE(config->dump(), std::string("[a]\ny=2\n\n"));
}

void TestConfig::unreadableFileGivesNull() {
    // A folder in place of the file cannot be read.
    QVERIFY(QDir(m_dir.path()).mkpath("a-folder"));
    QVERIFY(!Factory::get()->createConfig(m_dir.filePath("a-folder").toStdString()));
    // A missing file is an empty configuration.
    auto missing = Factory::get()->createConfig(m_dir.filePath("nothing-here").toStdString());
    QVERIFY(missing);
    QVERIFY(missing->getSectionsNamesList().empty());
}

void TestConfig::xmlPreset() {
    const QString xml = m_dir.filePath("preset.rc");
    // The raw string keeps the backslash in the regular expression as it stands, which is why the
    // expected value below doubles it.
    writeFile(xml, R"(<?xml version="1.0" encoding="UTF-8"?>
<config xmlns="http://www.example.org/tavrelrc">
  <section name="proxy_default_values">
    <entry name="reg_expires" overwrite="true">300</entry>
    <entry name="reg_identity" overwrite="true">"?" &lt;sip:?@sip.example.org&gt;</entry>
    <entry name="realm">keep-if-set</entry>
  </section>
  <section name="assistant">
    <entry name="username_regex" overwrite="true">^[a-z0-9+_.\-]*$</entry>
  </section>
</config>)");
    auto config = Config::createFromString("");
    config = Factory::get()->createConfig(m_dir.filePath("xml-rc").toStdString());
    // Both keys are set beforehand to show the two modes: reg_expires has overwrite="true" and
    // goes from 3600 to 300, while realm lacks it and keeps "already".
    config->setString("proxy_default_values", "reg_expires", "3600");
    config->setString("proxy_default_values", "realm", "already");
    // The loaders return an error text, so an empty string means success.
    QCOMPARE(config->loadFromXmlFile(xml.toStdString()), std::string());
    QCOMPARE(config->getInt("proxy_default_values", "reg_expires", 0), 300);
    QCOMPARE(config->getString("proxy_default_values", "realm", ""), std::string("already"));
    QCOMPARE(config->getString("proxy_default_values", "reg_identity", ""), std::string("\"?\" <sip:?@sip.example.org>"));
    QCOMPARE(config->getString("assistant", "username_regex", ""), std::string("^[a-z0-9+_.\\-]*$"));
}

void TestConfig::brokenXmlWritesNothing() {
    auto config = Factory::get()->createConfig(m_dir.filePath("broken-rc").toStdString());
    // The closing config tag is missing, so the error comes after the entry k has been read in
    // full. That k is still absent afterwards shows that entries are applied only once the whole
    // document has been accepted.
    const std::string error =
        config->loadFromXmlString("<config><section name=\"a\"><entry name=\"k\" overwrite=\"true\">1</entry></section>");
    QVERIFY(!error.empty());
    QVERIFY(!config->hasEntry("a", "k"));
    // Well-formed XML is not enough: another root element is refused too.
    QVERIFY(!config->loadFromXmlString("<other/>").empty());
    QVERIFY(!config->loadFromXmlFile(m_dir.filePath("no-such.xml").toStdString()).empty());
}

void TestConfig::refusedNames_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("equals") << "a=b";
    QTest::newRow("open bracket") << "[x";
    QTest::newRow("close bracket") << "x]";
    QTest::newRow("hash") << "#x";
    QTest::newRow("semicolon") << ";x";
    QTest::newRow("line feed") << "a\nb";
    QTest::newRow("carriage return") << "a\rb";
    QTest::newRow("leading blank") << " a";
    QTest::newRow("trailing blank") << "a\t";
    QTest::newRow("empty") << "";
}

void TestConfig::refusedNames() {
    // A name that the file cannot give back is refused, as a key and as a section.
    QFETCH(QString, name);
    const std::string n = name.toStdString();
    QVERIFY(!Config::isValidName(n));
    auto config = Factory::get()->createConfig("");
    config->setString("s", n, "1");
    config->setString(n, "k", "1");
    config->setInt("s", n, 2);
    QVERIFY(!config->hasEntry("s", n));
    QVERIFY(!config->hasSection(n));
    // An empty dump also shows that a refused key does not leave its section "s" behind as an
    // empty header.
    QCOMPARE(config->dump(), std::string());
    const std::string xml = "<config><section name=\"s\"><entry name=\"" + n + "\">1</entry></section></config>";
    // XML turns a raw line break or tab inside an attribute into a blank, so "a\nb" would reach
    // the loader as "a b", a different name. The rows with blanks at the ends and the empty name
    // are left out as well. The empty check comes first because front and back need at least one
    // character. The five names left need no escaping in XML, so the error comes from the name
    // itself.
    if (!n.empty() && n.find_first_of("\r\n") == std::string::npos && n.front() != ' ' && n.back() != '\t') {
        QVERIFY(!config->loadFromXmlString(xml).empty());
        QCOMPARE(config->dump(), std::string());
    }
}

void TestConfig::refusedNameCreatesNoEntryAfterReload() {
    // A key carrying a line break and a section header must not plant a section in the file.
    const QString rc = m_dir.filePath("inject-rc");
    auto config = Factory::get()->createConfig(rc.toStdString());
    config->setString("ui", "x\n[proxy_9]\nreg_proxy", "sip:evil.example.org");
    // Written out, this would be the line "y=z=1", which reads back as key y with value "z=1",
    // since a line is split at its first equals sign.
    config->setString("ui", "y=z", "1");
    // An accepted key beside the refused ones proves that the file was written at all.
    config->setString("ui", "ok", "1");
    QCOMPARE(config->sync(), 0);
    auto reread = Factory::get()->createConfig(rc.toStdString());
    QVERIFY(reread);
    QCOMPARE(reread->getSectionsNamesList(), std::list<std::string>{"ui"});
    QCOMPARE(reread->getKeysNamesList("ui"), std::list<std::string>{"ok"});
}

// The key column is the part of the line before the equals sign. The value is the same marker text
// in each row, so the test can search the log and the file for it.
void TestConfig::refusedNameInFile_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("key");
    QTest::newRow("close bracket") << QByteArray("]=secret-4711") << QByteArray("]");
    QTest::newRow("index") << QByteArray("k[0]=secret-4711") << QByteArray("k[0]");
    QTest::newRow("carriage return") << QByteArray("a\rb=secret-4711") << QByteArray("a\rb");
}

void TestConfig::refusedNameInFile() {
    // A key the setters refuse used to be read from the file and then stand there for good: a
    // later setString was refused and silently left the old value. The reader refuses the same
    // names, without logging the value, and keeps the entries around it.
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, key);
    const QString rc = m_dir.filePath("refused-name-rc");
    writeFile(rc, "[a]\nbefore=1\n" + line + "\nafter=2\n");
    const auto logLines = std::make_shared<LogLines>();
    // Attached before the config is created, because the refusal is logged while the file is read,
    // and removed right after, so that messages from the later setter calls are not collected.
    tavrel::LoggingService::get()->addListener(logLines);
    auto config = Factory::get()->createConfig(rc.toStdString());
    tavrel::LoggingService::get()->removeListener(logLines);
    QVERIFY(config);
    // The parentheses are needed because the comma inside the braces would otherwise split the
    // macro's arguments.
    QCOMPARE(config->getKeysNamesList("a"), (std::list<std::string>{"before", "after"}));
    QVERIFY(!config->hasEntry("a", key.toStdString()));
    config->setString("a", key.toStdString(), "2");
    QVERIFY(!config->hasEntry("a", key.toStdString()));
    // Without a captured message the loop below would pass without having checked anything.
    QVERIFY(!logLines->lines.empty());
    for (const auto &text : logLines->lines)
        QVERIFY2(text.find("secret-4711") == std::string::npos, text.c_str());
    // The next write leaves the line out: the file holds what the program can change.
    config->setString("a", "after", "3");
    QCOMPARE(config->sync(), 0);
    QFile file(rc);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    QVERIFY2(written.contains("after=3") && !written.contains("secret-4711"), written.constData());
}

void TestConfig::valueBlanksReadBack() {
    const QString rc = m_dir.filePath("blanks-rc");
    auto config = Factory::get()->createConfig(rc.toStdString());
    config->setString("ui", "padded", "  two blanks each side  ");
    config->setString("ui", "tab", "\tvalue");
    config->setString("ui", "blank", " ");
    // The characters "=" and ";" are refused in some names but are allowed in a value, because the
    // value is all that follows the first equals sign.
    config->setString("ui", "equals", "a=b;c");
    QCOMPARE(config->sync(), 0);
    auto reread = Factory::get()->createConfig(rc.toStdString());
    QCOMPARE(reread->getString("ui", "padded", ""), std::string("  two blanks each side  "));
    QCOMPARE(reread->getString("ui", "tab", ""), std::string("\tvalue"));
    QCOMPARE(reread->getString("ui", "blank", ""), std::string(" "));
    QCOMPARE(reread->getString("ui", "equals", ""), std::string("a=b;c"));
    // Numbers still read through blanks, and Windows line ends are no part of a value.
    auto crlf = Config::createFromString("[s]\r\nn= 12 \r\nt=x\r\n");
    QCOMPARE(crlf->getInt("s", "n", 0), 12);
    QCOMPARE(crlf->getString("s", "t", ""), std::string("x"));
}

void TestConfig::brokenSectionHeader_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("unclosed") << "[a]\nx=1\n[b\ny=2\n";
    QTest::newRow("empty name") << "[]\nx=1\n";
    QTest::newRow("text after") << "[a]junk\nx=1\n";
    QTest::newRow("nested bracket") << "[a[b]]\nx=1\n";
    QTest::newRow("only bracket") << "[\n";
}

void TestConfig::brokenSectionHeader() {
    // Entries under a broken header used to land in the section before it.
    QFETCH(QString, text);
    // A broken header rejects the whole text with null, while a refused key costs only its own
    // line: without the header it is unknown where the following entries belong.
    QVERIFY(!Config::createFromString(text.toStdString()));
}

void TestConfig::brokenFileIsKept() {
    const QString rc = m_dir.filePath("broken-header-rc");
    const QByteArray content = "[sip]\nx=1\n[proxy_0\nreg_proxy=sip:a.example.org\n";
    writeFile(rc, content);
    // With null returned there is no object whose sync could overwrite the file, so the user's
    // text survives byte for byte and can still be repaired by hand.
    QVERIFY(!Factory::get()->createConfig(rc.toStdString()));
    QFile file(rc);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), content);
}

// 300 sections with 50 keys each make 15000 entries. The value is s * 100 + k, so it differs for
// each pair of section and key: s299 and k49 give 29949, and a lookup that lands on the wrong
// entry shows.
void TestConfig::manyKeysAndSections() {
    // Repeated keys keep their first place and take the last value; every key reads back.
    std::string text;
    for (int s = 0; s < 300; ++s) {
        text += "[s" + std::to_string(s) + "]\n";
        for (int k = 0; k < 50; ++k)
            text += "k" + std::to_string(k) + '=' + std::to_string(s * 100 + k) + '\n';
    }
    // Reopens s7 and replaces k3, which was 703. The key count must stay at 50 and k0 must stay
    // first.
    text += "[s7]\nk3=last\n";
    auto config = Config::createFromString(text);
    QVERIFY(config);
    QCOMPARE(config->getSectionsNamesList().size(), size_t(300));
    QCOMPARE(config->getKeysNamesList("s7").size(), size_t(50));
    QCOMPARE(config->getKeysNamesList("s7").front(), std::string("k0"));
    QCOMPARE(config->getString("s7", "k3", ""), std::string("last"));
    QCOMPARE(config->getInt("s299", "k49", 0), 29949);
    // Removing an entry or a section keeps the others reachable.
    auto copy = Factory::get()->createConfig("");
    copy->setString("a", "x", "1");
    copy->setString("a", "y", "2");
    copy->setString("a", "z", "3");
    copy->setString("b", "w", "4");
    copy->setString("c", "v", "5");
    // Removing x moves y and z forward, and removing b moves c forward. The lookups after this
    // fail if the config still finds entries by their old places.
    copy->cleanEntry("a", "x");
    copy->cleanSection("b");
    QCOMPARE(copy->getString("a", "z", ""), std::string("3"));
    QCOMPARE(copy->getString("c", "v", ""), std::string("5"));
    // Setting an existing key after a removal must change it in place: the dump shows y before z
    // and no second y.
    copy->setString("a", "y", "22");
    QCOMPARE(copy->dump(), std::string("[a]\ny=22\nz=3\n\n[c]\nv=5\n\n"));
}

// Supplies a main without a GUI application, so the tests run without a display. The moc include
// after it is needed because the Q_OBJECT class is declared in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestConfig)
#include "tst_Config.moc"
