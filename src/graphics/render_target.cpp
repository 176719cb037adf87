/*
 * Switches drawing between the window and the render target of a texture. BeginRenderToTexture
 * first draws all queued quads and ends any target still active. It then records whether a scene
 * was open, closes that scene and binds the target through the texture's device.
 * EndRenderToTexture does the reverse and reopens the scene that was open before. g_renderer's
 * renderTargetActive and sceneWasBegun flags, together with g_activeTarget, carry this state
 * between the two calls.
 */
#include "graphics/render_target.h"

#include "core/log.h"
#include "graphics/render.h"
#include "graphics/render_backend.h"
#include "graphics/sprite_batch.h"
#include "graphics/texture.h"

namespace {

// Null whenever renderTargetActive is false; the two are set and cleared together.
const Texture* g_activeTarget = nullptr;

void CloseScene() {
    if (!g_renderer.sceneBegun) return;
    g_renderer.sceneBegun = false;
    Backend().EndScene();
}

}  // namespace

bool BeginRenderToTexture(Texture* texture, uint32_t clearColourARGB) {
    if (!HasRenderTarget(texture)) VELK_ERROR("BeginRenderToTexture - texture is not a render target");
    // Quads queued for the window are drawn before the target is bound; otherwise they would land
    // in the texture.
    FlushBatch(kAllBatchSlots);
    EndRenderToTexture();
    // Read after the earlier target has been ended, because that call may itself have reopened a
    // scene.
    g_renderer.sceneWasBegun = g_renderer.sceneBegun;
    CloseScene();
    g_renderer.currentTexture = nullptr;
    if (texture->device->BeginRenderTo(clearColourARGB, texture->hasDepth)) {
        g_renderer.renderTargetActive = true;
        g_activeTarget = texture;
        return true;
    }
    // Only a scene that was open is reopened: one opened here would never be ended.
    if (g_renderer.sceneWasBegun) BeginScene();
    g_renderer.sceneWasBegun = false;
    return false;
}

void EndRenderToTexture() {
    if (!g_renderer.renderTargetActive) return;
    FlushBatch(kAllBatchSlots);
    g_renderer.currentTexture = nullptr;
    Backend().EndRenderToTexture();
    g_renderer.renderTargetActive = false;
    g_activeTarget = nullptr;
    if (g_renderer.sceneWasBegun) BeginScene();
    g_renderer.sceneWasBegun = false;
}

void CloseLeftoverRenderTarget() {
    // Cleared first, so ending the leftover target reopens no scene.
    g_renderer.sceneWasBegun = false;
    EndRenderToTexture();
}

const Texture* ActiveRenderTarget() { return g_activeTarget; }
