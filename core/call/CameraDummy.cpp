/*
 * Gives Qt a framebuffer of the requested size, which Qt then owns.
 */
#include "CameraDummy.h"

QOpenGLFramebufferObject *CameraDummy::createFramebufferObject(const QSize &size) {
    return new QOpenGLFramebufferObject(size);
}
