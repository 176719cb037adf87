/*
 * Keeps the running back end, Direct3D at first, behind one pointer.
 */
#include "graphics/render_backend.h"

namespace {

RenderBackend* g_backend = &Direct3DBackend();

}  // namespace

RenderBackend& Backend() {
    return *g_backend;
}

void UseBackend(RenderBackend& backend) {
    g_backend = &backend;
}
