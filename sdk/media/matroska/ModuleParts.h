// The functions of the Matroska module's interface table, one file a concern; inside the module only.
#pragma once

#include "sdk/media/MatroskaModuleInterface.h"

namespace ruru_matroska {

int writeOpus(const char *path, const int16_t *mono, size_t count, int sampleRate);
int readAudio(const char *path, void *context, void (*append)(void *, const int16_t *, size_t), int *sampleRate,
              int *hasVideo);
RuruMatroskaVideo *openVideo(const char *path, int maxSide);
int nextPicture(RuruMatroskaVideo *video, RuruMatroskaPicture *picture);
int seekVideo(RuruMatroskaVideo *video, int64_t ms);
void closeVideo(RuruMatroskaVideo *video);
// The libraries' notes (Opus timestamps and the like) would otherwise go to stderr on every file.
void quietLibraries();

} // namespace ruru_matroska
