// What the Matroska module offers the SDK: C linkage and plain types only, so that the module
// (FFmpeg's container and codec libraries behind it) and the program share no C++ state. The
// SDK loads the module on the first Matroska file it writes or reads (MatroskaModule).
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

// Raised whenever a function's meaning or the table's layout changes: a module of another
// version is refused, not called.
#define RURU_MATROSKA_INTERFACE_VERSION 1
#define RURU_MATROSKA_ENTRY_POINT "ruru_matroska_interface"

// A decoded 4:2:0 picture; the planes belong to the stream and stay valid until its next call.
struct RuruMatroskaPicture {
    int width;
    int height;
    int fullRange; // 1 for full-range (JPEG) levels, 0 for studio range
    const uint8_t *planes[3]; // Y, U, V
    int strides[3];
    int64_t ms; // presentation time from the start
};

enum RuruMatroskaNext { RuruMatroskaNextPicture = 0, RuruMatroskaNextEnd = 1, RuruMatroskaNextBroken = -1 };

struct RuruMatroskaVideo; // a video track open for decoding, on one thread at a time

struct RuruMatroskaInterface {
    int version;
    // Encodes 16-bit mono samples at the rate as one Opus track into a new Matroska file at
    // path (created or truncated). 1 on success.
    int (*writeOpus)(const char *path, const int16_t *mono, size_t count, int sampleRate);
    // Decodes the audio track of a Matroska file, mixed down to mono, handing the samples to
    // `append` as they come. 1 on success, with the rate and whether the file holds video.
    int (*readAudio)(const char *path, void *context, void (*append)(void *context, const int16_t *mono, size_t count),
                     int *sampleRate, int *hasVideo);
    // The video track of a Matroska file, pictures larger than maxSide refused; null when there
    // is none the libraries decode.
    RuruMatroskaVideo *(*openVideo)(const char *path, int maxSide);
    // The next picture of the track (RuruMatroskaNext).
    int (*nextPicture)(RuruMatroskaVideo *video, RuruMatroskaPicture *picture);
    // Moves to the key picture at or before the time; 1 on success.
    int (*seekVideo)(RuruMatroskaVideo *video, int64_t ms);
    void (*closeVideo)(RuruMatroskaVideo *video);
};

// The module's one exported symbol.
typedef const RuruMatroskaInterface *(*RuruMatroskaEntryPoint)(void);
}
