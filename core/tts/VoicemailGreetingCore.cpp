/*
 * Runs the greeting editor: fills in template texts, queries the greeting in force for the chosen
 * type, and sends apply, restore and remove requests. A change passes its checks, gets a key and
 * is registered as a flight; its answer sets the notice or error and, if the type is still the
 * same, starts a new state query. m_refreshGeneration marks the newest query, so older answers are
 * dropped. m_intent keeps the key of an unconfirmed change for a retry until an edit, a reset, a
 * different change or a definite answer ends it.
 */
#include "VoicemailGreetingCore.h"

#include "tool/privacy/PrivacyPolicy.h"

#include <QPointer>
#include <QRegularExpression>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace {
// The leading space lets it follow a notice directly. refreshState recognises it with endsWith, so
// adding and removing must use this same constant.
const QString kGreetingStaleSentence = u" The latest details could not be loaded."_s;

bool greetingTypeKnown(const QString &type) {
    return type == QString::fromUtf16(Tts::kTypeUnavailable) || type == QString::fromUtf16(Tts::kTypeBusy) ||
           type == QString::fromUtf16(Tts::kTypeName);
}

// A greeting change may or may not have happened: the same key goes out again on a retry.
bool greetingChangeUnconfirmed(int status) {
    // For example, 503 keeps the key for a retry, while 400 counts as a definite refusal.
    return status == 0 || status == 408 || status == 429 || status >= 500;
}
} // namespace

VoicemailGreetingCore::VoicemailGreetingCore(Tts::PreviewPlayer *previewPlayer, Tts::Api *api, QObject *parent)
    : TtsComposerCore(Purpose::ForGreeting, api, previewPlayer, parent) {
}

void VoicemailGreetingCore::onEdited() {
    // Edited content is a different request and must not go out under the key of the earlier one.
    m_intent.reset();
}

void VoicemailGreetingCore::setLineNumber(const QString &number) {
    if (number == m_lineNumber)
        return;
    m_lineNumber = number;
    emit changed();
}

void VoicemailGreetingCore::setPrivacyMode(bool on) {
    if (on == m_privacyMode)
        return;
    m_privacyMode = on;
    emit changed();
}

QString VoicemailGreetingCore::maskedLine() const {
    return PrivacyPolicy::maskDisplay(m_lineNumber, m_privacyMode);
}

void VoicemailGreetingCore::setDisplayName(const QString &name) {
    static const QRegularExpression letter(u"\\p{L}"_s);
    static const QRegularExpression addressLike(u"[:@/<>]"_s);
    QString taken = name.simplified();
    // A name without a letter, such as "12 34", or with one of the address characters is stored as
    // empty, which also clears an earlier name. useTemplate then leaves the name placeholders
    // unfilled.
    if (!taken.contains(letter) || taken.contains(addressLike))
        taken.clear();
    if (taken == m_displayName)
        return;
    m_displayName = taken;
    emit changed();
}

void VoicemailGreetingCore::setType(const QString &type) {
    // An unknown type is ignored without an error or a signal.
    if (!greetingTypeKnown(type) || type == m_type)
        return;
    m_type = type;
    edited();
    // The loaded state belonged to the former type. Without this, activeSummary would go on
    // describing that greeting under the new type.
    m_state = Tts::GreetingState();
    m_stateLoaded = false;
    m_staleState = false;
    refreshState();
    emit changed();
}

QVariantList VoicemailGreetingCore::types() const {
    return {QVariantMap{{u"value"_s, QString::fromUtf16(Tts::kTypeUnavailable)}, {u"label"_s, tr("Unavailable")}},
            QVariantMap{{u"value"_s, QString::fromUtf16(Tts::kTypeBusy)}, {u"label"_s, tr("Busy")}},
            QVariantMap{{u"value"_s, QString::fromUtf16(Tts::kTypeName)}, {u"label"_s, tr("Name")}}};
}

QVariantList VoicemailGreetingCore::templates() const {
    const auto entry = [](const QString &label, const QString &text) {
        return QVariantMap{{u"label"_s, label}, {u"text"_s, text}};
    };
    // useTemplate takes a position in this list, so the order matters, and the same index means
    // another text once the type changes.
    if (m_type == QString::fromUtf16(Tts::kTypeBusy))
        return {entry(tr("On another call"), tr("Hi, this is {name}. I'm on another call right now. Leave a message "
                                                "and I'll call you back as soon as I can.")),
                entry(tr("All lines busy"),
                      tr("You've reached {name} at {company}. All lines are busy. Please try again shortly."))};
    if (m_type == QString::fromUtf16(Tts::kTypeName))
        return {entry(tr("Name"), u"{fullname}"_s), entry(tr("Name and company"), tr("{fullname}, {company}"))};
    return {entry(tr("Away"), tr("Hi, you've reached {name} at {company}. I can't take your call right now. Please "
                                 "leave a message after the tone and I'll call you back.")),
            entry(tr("Short"), tr("Hello, this is {name}. I'm away from the phone. Leave your number and a short "
                                  "message and I'll get back to you."))};
}

QString VoicemailGreetingCore::activeSummary() const {
    // This test must come first: an unloaded state has custom false and would otherwise be
    // reported as the default greeting.
    if (!m_stateLoaded)
        return tr("Active greeting: not loaded yet.");
    if (!m_state.active.custom)
        return tr("Active now: default greeting");
    if (!m_state.active.voice.isEmpty())
        return tr("Active now: custom AI voice (%1)").arg(m_state.active.voice);
    return tr("Active now: custom AI voice");
}

bool VoicemailGreetingCore::load() {
    if (!api())
        return false;
    if (!available())
        return false;
    loadVoices();
    // Another query would raise the generation and throw away the answer already on its way.
    if (!m_checkingState)
        refreshState();
    return true;
}

void VoicemailGreetingCore::setState(const Tts::GreetingState &state) {
    // Does not touch m_staleState; the callers clear it themselves.
    m_state = state;
    m_stateLoaded = true;
    emit changed();
}

void VoicemailGreetingCore::refreshState() {
    if (!api() || !available()) {
        // A flag left on here would make load skip its query later.
        m_checkingState = false;
        emit changed();
        return;
    }
    // If query 4 is still out when query 5 starts, the answer to 4 finds the generation at 5 and
    // returns at once, leaving the checking flag to query 5.
    const int generation = ++m_refreshGeneration;
    m_checkingState = true;
    emit changed();
    // The answer may arrive after this object is destroyed; the QPointer is null by then.
    const QPointer<VoicemailGreetingCore> self = this;
    api()->greetingState(m_type, [self, generation](const Tts::Result &result) {
        if (!self || generation != self->m_refreshGeneration)
            return;
        self->m_checkingState = false;
        // A successful reply that cannot be parsed is handled like a failed query.
        const std::optional<Tts::GreetingState> state =
            result.ok ? Tts::parseGreetingState(result.json) : std::nullopt;
        if (state) {
            self->setState(*state);
            self->m_staleState = false;
            // Takes back an earlier addition, so "Greeting in use. The latest details could not be
            // loaded." becomes "Greeting in use." again.
            if (self->notice().endsWith(kGreetingStaleSentence))
                self->setNotice(self->notice().chopped(kGreetingStaleSentence.size()));
            emit self->changed();
            return;
        }
        // The service's own message is not shown for a failed query: the notice says it.
        self->m_staleState = true;
        // The sentence is added once at most, and never to an empty notice. The state loaded
        // before stays in place, marked stale.
        if (!self->notice().isEmpty() && !self->notice().endsWith(kGreetingStaleSentence))
            self->setNotice(self->notice() + kGreetingStaleSentence);
        emit self->changed();
    });
}

bool VoicemailGreetingCore::change(Kind kind) {
    if (!api()) {
        setError(tr("This service is not available."));
        return false;
    }
    if (!available()) {
        setError(tr("Sign in to use AI voices."));
        return false;
    }
    // Any flight blocks a change, a preview request included, and this refusal sets no error.
    if (busy())
        return false;
    // Restore and Remove are identified by the type alone; Apply adds everything that shapes the
    // audio.
    QString intentText = m_type;
    switch (kind) {
    case Kind::Apply:
        if (const QString refusal = synthesisRefusal(); !refusal.isEmpty()) {
            setError(refusal);
            return false;
        }
        if (!previewed()) {
            setError(tr("Preview the greeting first, then use it."));
            return false;
        }
        intentText = QStringList{m_type, text(), voice(), language()}.join(u'|');
        break;
    case Kind::Restore:
        if (!canRestore()) {
            setError(tr("There is no previous greeting to restore."));
            return false;
        }
        break;
    case Kind::Remove:
        if (!canRemove()) {
            setError(tr("There is no custom greeting to remove."));
            return false;
        }
        break;
    }
    // Pressing Apply again after a 503, with nothing edited, finds the same kind and text and
    // reuses the key. A Remove in between would replace the intent, and the next Apply would get a
    // new key.
    if (!m_intent || m_intent->kind != kind || m_intent->text != intentText)
        m_intent = Intent{kind, QUuid::createUuid().toString(QUuid::WithoutBraces), intentText};
    // Registered before sending, so that busy() already blocks a second change and the callback
    // has an id to settle.
    const int id = begin(Request::GreetingChange);
    clearMessages();
    // Copied because the user may pick another type while the request is out; the answer must be
    // matched with the type it was sent for.
    const QString type = m_type;
    const QString key = m_intent->key;
    const QPointer<VoicemailGreetingCore> self = this;
    const auto answered = [self, id, kind, type](const Tts::Result &result) {
        if (!self)
            return;
        self->settle(id); // greeting changes are never cancelled
        self->changeAnswered(kind, type, result);
    };
    switch (kind) {
    case Kind::Apply:
        api()->applyGreeting(type, text(), voice(), language(), key, answered);
        break;
    case Kind::Restore:
        api()->revertGreeting(type, key, answered);
        break;
    case Kind::Remove:
        api()->removeGreeting(type, key, answered);
        break;
    }
    return true;
}

void VoicemailGreetingCore::changeAnswered(Kind kind, const QString &type, const Tts::Result &result) {
    // When the type has changed meanwhile, the notice or error is still shown, but the returned
    // state is not stored and no query follows.
    const bool sameType = type == m_type;
    if (result.ok) {
        const std::optional<Tts::GreetingState> state = Tts::parseGreetingState(result.json);
        m_intent.reset();
        // A success without a readable state is still a success; the query at the end then
        // supplies the state.
        if (state && sameType) {
            setState(*state);
            m_staleState = false;
        }
        switch (kind) {
        case Kind::Apply:
            setNotice(tr("Greeting in use."));
            break;
        case Kind::Restore:
            setNotice(tr("Previous greeting restored."));
            break;
        case Kind::Remove:
            setNotice(tr("Custom greeting removed."));
            break;
        }
    } else if (greetingChangeUnconfirmed(result.status)) {
        // The key stays: pressing the same button again resends it.
        setError(result.message + (kind == Kind::Apply ? tr(" Your change is not confirmed yet. Try again.")
                                                       : tr(" The change is not confirmed yet. Try again.")));
    } else {
        m_intent.reset();
        setError(result.message);
    }
    // Also runs after a failure, since an unconfirmed change may have taken effect. It must follow
    // the notice, to which a failed query appends its sentence.
    if (sameType)
        refreshState();
}

bool VoicemailGreetingCore::useTemplate(int index) {
    const QVariantList entries = templates();
    if (index < 0 || index >= entries.size())
        return false;
    QString filled = entries.at(index).toMap().value(u"text"_s).toString();
    const QString fullName = m_displayName.simplified();
    // With "Ava Lee", "{name}" becomes "Ava" and "{fullname}" becomes "Ava Lee". Without a name
    // both stay in the text, and "{company}" is always left for the user to fill in.
    const QString firstName = fullName.section(u' ', 0, 0);
    if (!firstName.isEmpty())
        filled.replace(u"{name}"_s, firstName);
    if (!fullName.isEmpty())
        filled.replace(u"{fullname}"_s, fullName);
    setError(QString());
    setText(filled);
    return true;
}

void VoicemailGreetingCore::reset() {
    m_intent.reset();
    stopPreview();
    m_state = Tts::GreetingState();
    // Drops the answer of a query still out, which would otherwise fill the state just cleared.
    // The chosen type and the privacy mode are kept.
    ++m_refreshGeneration;
    m_checkingState = false;
    m_stateLoaded = false;
    m_staleState = false;
    m_lineNumber.clear();
    m_displayName.clear();
    setError(QString());
    setNotice(QString());
    setText(QString());
    forgetVoices();
    emit changed();
}
