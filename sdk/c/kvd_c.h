/* The flat C interface of the media engine: sound cards, filters, tickers and recorders; SDK thread.
 * Filters, tickers and recorders made here belong to the caller and are released with their
 * destroy/free function; cards and the factory belong to the engine. */
#pragma once

#include "sdk/c/tavrel_c.h"

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct _KvdFactory KvdFactory;
typedef struct _KvdSndCardManager KvdSndCardManager;
typedef struct _KvdSndCard KvdSndCard;
typedef struct _KvdFilter KvdFilter;
typedef struct _KvdTicker KvdTicker;
typedef struct _KvdMediaRecorder KvdMediaRecorder;
typedef struct _KvdMediaPlayer KvdMediaPlayer;

/* Filter kinds of kvd_factory_create_filter. */
#define KVD_RESAMPLE_ID 0x29
#define KVD_VOLUME_ID 0x2B
/* Event of a card's reader or writer: the card's sample rate or channels changed. */
#define KVD_FILTER_OUTPUT_FMT_CHANGED 0x20000

typedef enum _KvdFileFormat { KVD_FILE_FORMAT_UNKNOWN = 0, KVD_FILE_FORMAT_WAVE = 1, KVD_FILE_FORMAT_MATROSKA = 2 } KvdFileFormat;

typedef void (*KvdFilterNotifyFunc)(void *userData, KvdFilter *filter, unsigned int id, void *arg);

KvdFactory *tavrel_core_get_kvd_factory(TavrelCore *core);
KvdSndCardManager *kvd_factory_get_snd_card_manager(KvdFactory *factory);
/* The card of the id (an audio device id), or NULL. */
KvdSndCard *kvd_snd_card_manager_get_card(const KvdSndCardManager *manager, const char *id);
/* True when the system's cards changed since the last reload. */
bool kvd_snd_card_manager_reload_requested(KvdSndCardManager *manager);
const char *kvd_snd_card_get_id(const KvdSndCard *card);

/* NULL when the card cannot capture (reader) or play (writer). */
KvdFilter *kvd_snd_card_create_reader(KvdSndCard *card);
KvdFilter *kvd_snd_card_create_writer(KvdSndCard *card);
/* A filter of the kind (KVD_RESAMPLE_ID, KVD_VOLUME_ID), or NULL. */
KvdFilter *kvd_factory_create_filter(KvdFactory *factory, int kind);
void kvd_filter_add_notify_callback(KvdFilter *filter, KvdFilterNotifyFunc fn, void *userData, bool synchronous);
/* 0 on success; -1 for a missing filter or pin other than 0, or an input already linked. */
int kvd_filter_link(KvdFilter *from, int fromPin, KvdFilter *to, int toPin);
int kvd_filter_unlink(KvdFilter *from, int fromPin, KvdFilter *to, int toPin);
/* 0 when the filter knows the method; arg points to an int or a float as the method says. */
int kvd_filter_call_method(KvdFilter *filter, unsigned int id, void *arg);
void kvd_filter_destroy(KvdFilter *filter);

KvdTicker *kvd_ticker_new(void);
int kvd_ticker_attach(KvdTicker *ticker, KvdFilter *filter);
int kvd_ticker_detach(KvdTicker *ticker, KvdFilter *filter);
void kvd_ticker_destroy(KvdTicker *ticker);

/* A prober of media files (WAV or Matroska, told apart by content): it reads their length and
 * tracks without playing; card, video display and window must be NULL. */
KvdMediaPlayer *kvd_media_player_new(KvdFactory *factory, KvdSndCard *card, const char *videoDisplay, void *window);
/* False for a file that is neither, cannot be read or is still being written (a WAV shorter
 * than its header says, a Matroska file that does not read to its end). */
bool kvd_media_player_open(KvdMediaPlayer *player, const char *path);
/* Milliseconds of the open file; -1 when none is open. */
int kvd_media_player_get_duration(KvdMediaPlayer *player);
bool kvd_media_player_has_video_track(KvdMediaPlayer *player);
void kvd_media_player_close(KvdMediaPlayer *player);
void kvd_media_player_free(KvdMediaPlayer *player);

/* A recorder of the card into a file of the format (WAVE or MATROSKA; the name's suffix decides);
 * the video arguments must be empty. NULL without card or for another format. */
KvdMediaRecorder *kvd_media_recorder_new(KvdFactory *factory, KvdSndCard *card, void *camera, const char *videoDisplay,
                                         unsigned long windowId, KvdFileFormat format, const char *videoCodec);
/* 0 on success. */
int kvd_media_recorder_open_2(KvdMediaRecorder *recorder, const char *path, int deviceOrientation);
int kvd_media_recorder_start(KvdMediaRecorder *recorder);
/* Stops and writes the file. */
void kvd_media_recorder_close(KvdMediaRecorder *recorder);
void kvd_media_recorder_free(KvdMediaRecorder *recorder);

#ifdef __cplusplus
}
#endif
