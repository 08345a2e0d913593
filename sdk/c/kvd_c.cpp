// The flat C interface of the media engine: each handle is the address of the object it stands for.
#include "sdk/c/kvd_c.h"

#include "sdk/Core.h"
#include "sdk/media/MediaFactory.h"
#include "sdk/media/MediaRecorder.h"
#include "sdk/media/MediaTicker.h"
#include "sdk/media/RecordingFile.h"

#include <QFileInfo>
#include <fstream>

using namespace tavrel;

namespace {
// These casts only change the pointer's type, so a handle must come from this interface and be of
// the matching kind.
MediaFilter *filterOf(KvdFilter *f) { return reinterpret_cast<MediaFilter *>(f); }
KvdFilter *kvdHandleOf(MediaFilter *f) { return reinterpret_cast<KvdFilter *>(f); }
SoundCard *cardOf(KvdSndCard *c) { return reinterpret_cast<SoundCard *>(c); }
// Holds the id last returned by kvd_snd_card_get_id, one text for each thread.
thread_local std::string tKvdText;

// What the prober learnt of the open file.
struct ProbedMedia {
    bool open = false;
    // The value reported while no file is open.
    int durationMs = -1;
    bool hasVideo = false;
};

// A WAV whose header announces more bytes than the file holds is still being written.
bool wavStillGrowing(const std::string &path) {
    // The size field counts what follows the first 8 bytes. A header that declares 16036 belongs
    // to a complete file of 16044 bytes; a shorter file counts as growing. A file that cannot be
    // read or does not begin with RIFF gives false, which leaves the decision to the reader that
    // runs next.
    std::ifstream file(path, std::ios::binary);
    char head[8] = {};
    if (!file.read(head, 8) || std::string(head, 4) != "RIFF")
        return false;
    const uint32_t declared = uint32_t(uint8_t(head[4])) | uint32_t(uint8_t(head[5])) << 8 |
                              uint32_t(uint8_t(head[6])) << 16 | uint32_t(uint8_t(head[7])) << 24;
    return QFileInfo(QString::fromStdString(path)).size() < qint64(declared) + 8;
}
} // namespace

extern "C" {

KvdFactory *tavrel_core_get_kvd_factory(TavrelCore *core) {
    if (!core)
        return nullptr;
    // The handle is the address of the core's own factory, so the caller borrows it and must not
    // free it.
    return reinterpret_cast<KvdFactory *>(&reinterpret_cast<Core *>(core)->mediaFactory());
}

KvdSndCardManager *kvd_factory_get_snd_card_manager(KvdFactory *factory) {
    if (!factory)
        return nullptr;
    return reinterpret_cast<KvdSndCardManager *>(&reinterpret_cast<MediaFactory *>(factory)->cardManager());
}

KvdSndCard *kvd_snd_card_manager_get_card(const KvdSndCardManager *manager, const char *id) {
    if (!manager || !id)
        return nullptr;
    // The handle takes no share in the card, so it is good only while the engine keeps that card.
    // An unknown id ends as NULL.
    return reinterpret_cast<KvdSndCard *>(reinterpret_cast<const SoundCardManager *>(manager)->card(id).get());
}

bool kvd_snd_card_manager_reload_requested(KvdSndCardManager *manager) {
    return manager && reinterpret_cast<SoundCardManager *>(manager)->reloadRequested();
}

const char *kvd_snd_card_get_id(const KvdSndCard *card) {
    if (!card)
        return nullptr;
    // The text is copied into the thread's buffer so that the pointer outlives this call; the next
    // call on the same thread replaces it, so a caller that needs two ids copies the first.
    tKvdText = reinterpret_cast<const SoundCard *>(card)->id();
    return tKvdText.c_str();
}

KvdFilter *kvd_snd_card_create_reader(KvdSndCard *card) {
    if (!card || !cardOf(card)->has(SoundCard::Record))
        return nullptr;
    // The filter is given an owning pointer made from the bare card handle, which requires that
    // the card is already held by a shared pointer. The caller releases the filter with
    // kvd_filter_destroy.
    return kvdHandleOf(new MediaFilter(MediaFilter::CardReader, cardOf(card)->shared_from_this()));
}

KvdFilter *kvd_snd_card_create_writer(KvdSndCard *card) {
    if (!card || !cardOf(card)->has(SoundCard::Play))
        return nullptr;
    return kvdHandleOf(new MediaFilter(MediaFilter::CardWriter, cardOf(card)->shared_from_this()));
}

KvdFilter *kvd_factory_create_filter(KvdFactory *factory, int kind) {
    if (!factory)
        return nullptr;
    // Ownership passes from the factory's smart pointer to the caller; a kind that yields no
    // filter becomes NULL.
    return kvdHandleOf(reinterpret_cast<MediaFactory *>(factory)->createFilter(kind).release());
}

void kvd_filter_add_notify_callback(KvdFilter *filter, KvdFilterNotifyFunc fn, void *userData, bool) {
    if (!filter || !fn)
        return;
    // The C function and its user data are captured by value, but what userData points to must
    // stay alive as long as the filter may notify. The callback gets the handle of the filter that
    // raised the event. The last parameter is ignored.
    filterOf(filter)->addNotify([fn, userData](MediaFilter &f, unsigned int event, void *arg) {
        fn(userData, kvdHandleOf(&f), event, arg);
    });
}

int kvd_filter_link(KvdFilter *from, int fromPin, KvdFilter *to, int toPin) {
    // A link is stored only on the receiving filter, as its upstream. An input that already has
    // one is refused instead of being replaced, so relinking needs kvd_filter_unlink first.
    if (!from || !to || fromPin != 0 || toPin != 0 || filterOf(to)->upstream())
        return -1;
    filterOf(to)->setUpstream(filterOf(from));
    return 0;
}

int kvd_filter_unlink(KvdFilter *from, int fromPin, KvdFilter *to, int toPin) {
    // Only the link that really exists is removed: naming another source filter gives -1 and
    // leaves the input connected.
    if (!from || !to || fromPin != 0 || toPin != 0 || filterOf(to)->upstream() != filterOf(from))
        return -1;
    filterOf(to)->setUpstream(nullptr);
    return 0;
}

int kvd_filter_call_method(KvdFilter *filter, unsigned int id, void *arg) {
    return filter ? filterOf(filter)->callMethod(id, arg) : -1;
}

void kvd_filter_destroy(KvdFilter *filter) {
    // A null handle is harmless, since delete does nothing with it.
    delete filterOf(filter);
}

KvdTicker *kvd_ticker_new(void) {
    // The ticker belongs to the caller until kvd_ticker_destroy.
    return reinterpret_cast<KvdTicker *>(new MediaTicker());
}

int kvd_ticker_attach(KvdTicker *ticker, KvdFilter *filter) {
    return ticker ? reinterpret_cast<MediaTicker *>(ticker)->attach(filterOf(filter)) : -1;
}

int kvd_ticker_detach(KvdTicker *ticker, KvdFilter *filter) {
    return ticker ? reinterpret_cast<MediaTicker *>(ticker)->detach(filterOf(filter)) : -1;
}

void kvd_ticker_destroy(KvdTicker *ticker) {
    delete reinterpret_cast<MediaTicker *>(ticker);
}

KvdMediaPlayer *kvd_media_player_new(KvdFactory *factory, KvdSndCard *card, const char *videoDisplay, void *window) {
    // The prober plays nothing, so a request with a card, a display name or a window is refused;
    // an empty display name counts as none. The factory must be given but is not kept.
    if (!factory || card || (videoDisplay && *videoDisplay) || window)
        return nullptr;
    return reinterpret_cast<KvdMediaPlayer *>(new ProbedMedia());
}

bool kvd_media_player_open(KvdMediaPlayer *player, const char *path) {
    auto *probed = reinterpret_cast<ProbedMedia *>(player);
    if (!probed || !path)
        return false;
    *probed = ProbedMedia();
    // What an earlier open learnt has been cleared by now, so a failed open leaves the player
    // without a file. The growth check comes before the read, so an unfinished WAV is refused
    // without its content being parsed.
    if (wavStillGrowing(path))
        return false;
    const auto audio = RecordingFile::read(path);
    if (!audio)
        return false;
    // Set only after a successful read; the getters below look at this flag before they trust the
    // other fields.
    probed->open = true;
    probed->durationMs = int(audio->durationMs());
    probed->hasVideo = audio->hasVideo;
    return true;
}

int kvd_media_player_get_duration(KvdMediaPlayer *player) {
    const auto *probed = reinterpret_cast<ProbedMedia *>(player);
    // A null player and one with no open file give the same answer, -1.
    return probed && probed->open ? probed->durationMs : -1;
}

bool kvd_media_player_has_video_track(KvdMediaPlayer *player) {
    const auto *probed = reinterpret_cast<ProbedMedia *>(player);
    return probed && probed->open && probed->hasVideo;
}

void kvd_media_player_close(KvdMediaPlayer *player) {
    // Forgets the results but keeps the player, which can open another file afterwards.
    if (auto *probed = reinterpret_cast<ProbedMedia *>(player))
        *probed = ProbedMedia();
}

void kvd_media_player_free(KvdMediaPlayer *player) {
    delete reinterpret_cast<ProbedMedia *>(player);
}

KvdMediaRecorder *kvd_media_recorder_new(KvdFactory *factory, KvdSndCard *card, void *camera, const char *videoDisplay,
                                         unsigned long windowId, KvdFileFormat format, const char *videoCodec) {
    // Audio only: a camera, a window or a video codec name is refused, while videoDisplay is
    // accepted and ignored. The format is checked here but not handed to the recorder.
    if (!factory || !card || camera || windowId || (videoCodec && *videoCodec) || (format != KVD_FILE_FORMAT_WAVE && format != KVD_FILE_FORMAT_MATROSKA))
        return nullptr;
    (void)videoDisplay;
    // The recorder gets an owning pointer to the card and the factory's clock.
    return reinterpret_cast<KvdMediaRecorder *>(
        new MediaRecorder(cardOf(card)->shared_from_this(), reinterpret_cast<MediaFactory *>(factory)->clock()));
}

int kvd_media_recorder_open_2(KvdMediaRecorder *recorder, const char *path, int) {
    if (!recorder || !path)
        return -1;
    // The third parameter, the device orientation, has no effect.
    return reinterpret_cast<MediaRecorder *>(recorder)->open(path);
}

int kvd_media_recorder_start(KvdMediaRecorder *recorder) {
    return recorder ? reinterpret_cast<MediaRecorder *>(recorder)->start() : -1;
}

void kvd_media_recorder_close(KvdMediaRecorder *recorder) {
    if (recorder)
        reinterpret_cast<MediaRecorder *>(recorder)->close();
}

void kvd_media_recorder_free(KvdMediaRecorder *recorder) {
    // Accepts null, as the other release functions do.
    delete reinterpret_cast<MediaRecorder *>(recorder);
}

} // extern "C"
