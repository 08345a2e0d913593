/*
 * Keeps meetings as rows of one SQLite table, keyed by conference address. Writes run one
 * statement and pass its outcome to finish, which then saves the profile file; reads turn rows
 * back into ConferenceInfo through meetingOf. The participants are packed into a single text
 * column by participantsText and unpacked by participantsOf, so these two must change together.
 * Roles and states are stored as numbers, which ties existing files to the values used here.
 */
#include "sdk/conference/MeetingStore.h"


#include <sqlite3.h>

#include <sstream>

namespace tavrel {

namespace {
// IF NOT EXISTS leaves a table that is already there as it is: a column added here would not
// appear in existing files.
const char *kMeetingSchema =
    "CREATE TABLE IF NOT EXISTS meeting ("
    " uri TEXT PRIMARY KEY,"
    " subject TEXT NOT NULL,"
    " description TEXT NOT NULL,"
    " start_time INTEGER NOT NULL,"
    " duration INTEGER NOT NULL,"
    " organizer TEXT NOT NULL,"
    " state INTEGER NOT NULL,"
    " participants TEXT NOT NULL)";

// Owns one prepared statement and finalizes it on every way out of the scope. A failed prepare
// leaves the handle null, which the bool test reports and sqlite3_finalize accepts. Do not copy
// it: both copies would finalize the same handle.
struct MeetingStatement {
    sqlite3_stmt *handle = nullptr;
    MeetingStatement(sqlite3 *db, const char *sql) { sqlite3_prepare_v2(db, sql, -1, &handle, nullptr); }
    ~MeetingStatement() { sqlite3_finalize(handle); }
    explicit operator bool() const { return handle != nullptr; }
};

// An SQL NULL comes back as a null pointer, from which no std::string may be built. The text is
// copied because SQLite's pointer does not outlive the next step.
std::string meetingColumn(sqlite3_stmt *s, int column) {
    const auto *value = sqlite3_column_text(s, column);
    return value ? reinterpret_cast<const char *>(value) : std::string();
}

// save, remove and find all make their key here, so that they meet on the same row. The clone is
// needed because clean() alters the address.
std::string uriKey(const Address &uri) {
    auto clean = uri.clone();
    clean->clean();
    return clean->asStringUriOnly();
}

// One participant a line: its role, a tab, its address (with its display name). Addresses
// hold no line break (Address writes none).
std::string participantsText(const std::list<std::shared_ptr<ParticipantInfo>> &participants) {
    std::string text;
    for (const auto &participant : participants) {
        if (!participant || !participant->getAddress())
            continue;
        text += std::to_string(int(participant->getRole())) + '\t' + participant->getAddress()->asString() + '\n';
    }
    return text;
}

std::list<std::shared_ptr<ParticipantInfo>> participantsOf(const std::string &text) {
    std::list<std::shared_ptr<ParticipantInfo>> participants;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // The first tab is the separator; a later one would stay part of the address. Lines
        // without a tab or with an unreadable address are skipped, and the rest still load.
        const auto tab = line.find('\t');
        if (tab == std::string::npos)
            continue;
        auto address = Address::parse(line.substr(tab + 1));
        if (!address)
            continue;
        auto participant = ParticipantInfo::create(address);
        // "1" reads as Listener and "2" as Unknown; 0, other numbers and text that is no number
        // (atoi gives 0) fall to Speaker.
        const int role = std::atoi(line.substr(0, tab).c_str());
        participant->setRole(role == 1 ? Participant::Role::Listener
                             : role == 2 ? Participant::Role::Unknown
                                         : Participant::Role::Speaker);
        participants.push_back(std::move(participant));
    }
    return participants;
}

// The column numbers follow the SELECT lists in list and find, which must keep the same order.
// They count from 0, while the bound parameters in save count from 1.
std::shared_ptr<ConferenceInfo> meetingOf(sqlite3_stmt *s) {
    auto info = ConferenceInfo::create();
    info->setUri(Address::parse(meetingColumn(s, 0)));
    info->setSubject(meetingColumn(s, 1));
    info->setDescription(meetingColumn(s, 2));
    info->setDateTime(time_t(sqlite3_column_int64(s, 3)));
    info->setDuration(sqlite3_column_int(s, 4));
    // save writes an empty text for a missing organizer, so here the organizer stays unset.
    if (const std::string organizer = meetingColumn(s, 5); !organizer.empty())
        info->setOrganizer(Address::parse(organizer));
    const int state = sqlite3_column_int(s, 6);
    // The inverse of int(getState()) in save; a number other than 1 or 2 reads as New.
    info->setState(state == 2 ? ConferenceInfo::State::Cancelled
                   : state == 1 ? ConferenceInfo::State::Updated
                                : ConferenceInfo::State::New);
    info->setParticipantInfos(participantsOf(meetingColumn(s, 7)));
    return info;
}
} // namespace

std::shared_ptr<MeetingStore> MeetingStore::open(const std::string &path) {
    auto file = SqliteProfileFile::open(path, "Meetings", kMeetingSchema);
    if (!file)
        return nullptr;
    // The constructor is private, which rules out std::make_shared.
    return std::shared_ptr<MeetingStore>(new MeetingStore(std::move(*file)));
}

// True means that the statement ran and the file was saved; after a failed statement the file is
// not written.
bool MeetingStore::finish(bool done) {
    if (!done)
        return false;
    return m_file.save();
}

bool MeetingStore::save(const ConferenceInfo &info) {
    const auto uri = info.getUri();
    if (!uri || !uri->isValid())
        return false;
    // REPLACE rewrites the whole row, so the fields of info take the place of all the old ones;
    // nothing is merged.
    MeetingStatement s(m_file.db(), "INSERT OR REPLACE INTO meeting (uri, subject, description, start_time, duration,"
                                    " organizer, state, participants) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    if (!s)
        return false;
    auto bindText = [&s](int i, const std::string &v) {
        // SQLITE_TRANSIENT makes SQLite copy the text at once: several of the strings bound below
        // are temporaries, gone before the step.
        sqlite3_bind_text(s.handle, i, v.c_str(), int(v.size()), SQLITE_TRANSIENT);
    };
    bindText(1, uriKey(*uri));
    bindText(2, info.getSubject());
    bindText(3, info.getDescription());
    sqlite3_bind_int64(s.handle, 4, sqlite3_int64(info.getDateTime()));
    sqlite3_bind_int(s.handle, 5, info.getDuration());
    bindText(6, info.getOrganizer() ? info.getOrganizer()->asString() : std::string());
    sqlite3_bind_int(s.handle, 7, int(info.getState()));
    bindText(8, participantsText(info.getParticipantInfos()));
    return finish(sqlite3_step(s.handle) == SQLITE_DONE);
}

bool MeetingStore::remove(const ConferenceInfo &info) {
    const auto uri = info.getUri();
    // save refuses a meeting without an address, so there is nothing to delete and this counts as
    // success.
    if (!uri)
        return true;
    MeetingStatement s(m_file.db(), "DELETE FROM meeting WHERE uri = ?");
    if (!s)
        return false;
    const std::string key = uriKey(*uri);
    sqlite3_bind_text(s.handle, 1, key.c_str(), int(key.size()), SQLITE_TRANSIENT);
    // A DELETE that matches no row also ends in SQLITE_DONE, hence true for an unknown meeting.
    return finish(sqlite3_step(s.handle) == SQLITE_DONE);
}

std::list<std::shared_ptr<ConferenceInfo>> MeetingStore::list() const {
    std::list<std::shared_ptr<ConferenceInfo>> meetings;
    // The address breaks ties between equal starts, which keeps the order stable. Meetings without
    // a start, kept as -1, come before those from 1970 on.
    MeetingStatement s(m_file.db(), "SELECT uri, subject, description, start_time, duration, organizer, state,"
                                    " participants FROM meeting ORDER BY start_time, uri");
    // A failed prepare yields an empty list; an error while stepping ends it at the rows read so
    // far.
    while (s && sqlite3_step(s.handle) == SQLITE_ROW)
        meetings.push_back(meetingOf(s.handle));
    return meetings;
}

std::shared_ptr<ConferenceInfo> MeetingStore::find(const Address &uri) const {
    MeetingStatement s(m_file.db(), "SELECT uri, subject, description, start_time, duration, organizer, state,"
                                    " participants FROM meeting WHERE uri = ?");
    if (!s)
        return nullptr;
    const std::string key = uriKey(uri);
    sqlite3_bind_text(s.handle, 1, key.c_str(), int(key.size()), SQLITE_TRANSIENT);
    // uri is the primary key, so one step is enough. Null stands for not found as well as for a
    // failed read.
    return sqlite3_step(s.handle) == SQLITE_ROW ? meetingOf(s.handle) : nullptr;
}

} // namespace tavrel
