/*
 * Pins down when SearchAnswerRepeat may call a search answer a repeat of the one it remembered.
 * Each row of the table starts from the same three contacts, hands them to remember(), lets a
 * small function alter one aspect of the next question and compares the verdict of repeats(). A
 * second test takes a single object through remembering, forgetting and answers that cannot be
 * remembered, where the order of the steps matters because result objects are shared between the
 * copies of a list.
 */
#include "core/search/SearchAnswerRepeat.h"
#include "tool/enum/TavrelEnums.h"

#include "sdk/Address.h"
#include "sdk/Friend.h"
#include "sdk/FriendList.h"
#include "sdk/SearchResult.h"

#include <QtTest>

#include <functional>

using namespace Qt::StringLiterals;

namespace {
// Converted to int once, so that flags can be joined with | and passed to setSourceFlags() without
// a cast in each row.
constexpr int Stored = int(TavrelEnums::MagicSearchSource::Friends);
constexpr int Favourite = int(TavrelEnums::MagicSearchSource::FavoriteFriends);
constexpr int Ldap = int(TavrelEnums::MagicSearchSource::LdapServers);

// Three stored contacts, as a search of the user's list answers them, with their sort names.
struct Answer {
    std::shared_ptr<tavrel::FriendList> list = tavrel::FriendList::create();
    std::vector<std::shared_ptr<tavrel::Friend>> contacts;
    SearchAnswerRepeat::Results results;
    // Runs parallel to results: names[i] is the sort name of the contact in results[i]. remember()
    // gets both, and lists of different length are a case of their own in nothingRemembered().
    std::vector<QString> names;

    Answer() {
        for (const char *name : {"Marta Kowal", "Mark Ode", "Mary Ann"}) {
            auto contact = tavrel::Friend::create();
            contact->setName(name);
            list->addFriend(contact);
            contacts.push_back(contact);
            // Lower case, like the search texts: "Mark Ode" is kept as "mark ode", which is what
            // the row with a name equal to the new text types.
            names.push_back(QString::fromLatin1(name).toLower());
        }
        results = resultsOf(contacts);
    }
    // Makes new SearchResult objects on each call, so two calls with the same contacts give equal
    // answers that share no result pointer. The row with fresh results needs exactly that.
    static SearchAnswerRepeat::Results resultsOf(const std::vector<std::shared_ptr<tavrel::Friend>> &contacts) {
        SearchAnswerRepeat::Results results;
        for (const auto &contact : contacts) {
            auto result = tavrel::SearchResult::create(contact);
            result->setSourceFlags(Stored);
            results.push_back(result);
        }
        return results;
    }
};
using Change = std::function<void(Answer &, SearchAnswerRepeat::Results &, QString &, bool &)>;
} // namespace
// QTest::addColumn() and QFETCH carry the function in a QVariant, which needs a declared metatype.
// The macro has to stand outside the unnamed namespace, as it specialises a Qt template.
Q_DECLARE_METATYPE(Change)

// An answer is a repeat of the one remembered only when no row of it could differ: the same
// contacts in the same lists, flags and order, the same own-address choice, and no name equal
// to either text.
class TestSearchAnswerRepeat : public QObject {
    Q_OBJECT

private slots:
    // Column "before" is the text at remember() time. The function then edits the next question,
    // which starts out equal to the remembered one, so a row that changes nothing asks the same
    // thing twice.
    void repeats_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<Change>("change");
        QTest::addColumn<bool>("repeats");
        using R = SearchAnswerRepeat::Results;
        QTest::newRow("same contacts, a longer text") << u"ma"_s << Change([](Answer &, R &, QString &text, bool &) { text = u"mar"_s; }) << true;
        QTest::newRow("same contacts, the same text") << u"ma"_s << Change([](Answer &, R &, QString &, bool &) {}) << true;
        QTest::newRow("fresh results of the same contacts") << u"ma"_s
            << Change([](Answer &a, R &results, QString &, bool &) { results = Answer::resultsOf(a.contacts); }) << true;
        QTest::newRow("one contact fewer") << u"ma"_s << Change([](Answer &, R &results, QString &, bool &) { results.pop_back(); }) << false;
        QTest::newRow("another order") << u"ma"_s << Change([](Answer &a, R &results, QString &, bool &) {
            results = Answer::resultsOf({a.contacts[1], a.contacts[0], a.contacts[2]});
        }) << false;
        QTest::newRow("another contact in a place") << u"ma"_s << Change([](Answer &a, R &results, QString &, bool &) {
            results = Answer::resultsOf({a.contacts[0], a.contacts[1], tavrel::Friend::create()});
        }) << false;
        // The list is a copy but its elements are shared pointers, so this alters the very object
        // that remember() was given. Comparing pointers, or flags read through them later, would
        // find no difference; the flags must be known as they were.
        QTest::newRow("a contact starred since") << u"ma"_s << Change([](Answer &, R &results, QString &, bool &) {
            results.front()->setSourceFlags(Stored | Favourite);
        }) << false;
        // Results and text stay untouched here. Only the list that the third contact belongs to
        // changes, and that alone has to end the repeat.
        QTest::newRow("a contact moved to another list") << u"ma"_s << Change([](Answer &a, R &, QString &, bool &) {
            a.list->removeFriend(a.contacts[2]);
            tavrel::FriendList::create()->addFriend(a.contacts[2]);
        }) << false;
        QTest::newRow("a directory's result") << u"ma"_s << Change([](Answer &, R &results, QString &, bool &) {
            results.back()->setSourceFlags(Ldap);
        }) << false;
        QTest::newRow("a bare address") << u"ma"_s << Change([](Answer &, R &results, QString &, bool &) {
            results.back() = tavrel::SearchResult::create(tavrel::Address::parse("sip:marta@example.org"));
        }) << false;
        QTest::newRow("own address shown now") << u"ma"_s << Change([](Answer &, R &, QString &, bool &showMe) { showMe = true; }) << false;
        QTest::newRow("a name equal to the new text") << u"ma"_s
            << Change([](Answer &, R &, QString &text, bool &) { text = u"mark ode"_s; }) << false;
        // The trailing space makes the new text longer and equal to no name. What counts is that
        // the text before, "mary ann", equalled the third name.
        QTest::newRow("a name equal to the text before, the text longer") << u"mary ann"_s
            << Change([](Answer &, R &, QString &text, bool &) { text = u"mary ann "_s; }) << false;
    }
    void repeats() {
        QFETCH(QString, before);
        QFETCH(Change, change);
        QFETCH(bool, repeats);
        Answer answer;
        SearchAnswerRepeat repeat;
        repeat.remember(answer.results, answer.names, before, false);
        SearchAnswerRepeat::Results results = answer.results;
        QString text = before;
        bool showMe = false;
        // Runs after remember(), so whatever it does to the contacts or results happens behind the
        // back of the remembered answer.
        change(answer, results, text, showMe);
        QCOMPARE(repeat.repeats(results, text, showMe), repeats);
    }

    // Nothing is a repeat before an answer is remembered, after it is forgotten, or of an answer
    // that held another kind of result or names that do not match its results.
    void nothingRemembered() {
        Answer answer;
        SearchAnswerRepeat repeat;
        QVERIFY(!repeat.repeats(answer.results, u"ma"_s, false));
        repeat.remember(answer.results, answer.names, u"ma"_s, false);
        QVERIFY(repeat.repeats(answer.results, u"ma"_s, false));
        repeat.forget();
        QVERIFY(!repeat.repeats(answer.results, u"ma"_s, false));

        SearchAnswerRepeat::Results withDirectory = answer.results;
        withDirectory.back()->setSourceFlags(Ldap);
        repeat.remember(withDirectory, answer.names, u"ma"_s, false);
        // Put back before the question, so the answer asked about looks ordinary and only what
        // remember() saw can refuse it. The object is shared with answer.results, which the next
        // step needs with its stored flag again.
        withDirectory.back()->setSourceFlags(Stored);
        QVERIFY(!repeat.repeats(withDirectory, u"ma"_s, false));

        // One name for three results: the lists do not match, so even the identical answer is no
        // repeat.
        repeat.remember(answer.results, {answer.names[0]}, u"ma"_s, false);
        QVERIFY(!repeat.repeats(answer.results, u"ma"_s, false));
        // A contact remembered that went since is no other contact, wherever that one lies.
        {
            // The block ends the test's own hold on this contact. The newcomer created afterwards
            // may get the same memory address, with the same list and flags, so a bare address
            // would wrongly identify it as the one remembered.
            auto gone = tavrel::Friend::create();
            answer.list->addFriend(gone);
            repeat.remember(Answer::resultsOf({gone}), {u"gone"_s}, u"g"_s, false);
            answer.list->removeFriend(gone);
        }
        auto newcomer = tavrel::Friend::create();
        answer.list->addFriend(newcomer);
        QVERIFY(!repeat.repeats(Answer::resultsOf({newcomer}), u"g"_s, false));
        // An empty answer repeats an empty one.
        repeat.remember({}, {}, u"zz"_s, false);
        QVERIFY(repeat.repeats({}, u"zzz"_s, false));
    }
};

QTEST_GUILESS_MAIN(TestSearchAnswerRepeat)
#include "tst_SearchAnswerRepeat.moc"
