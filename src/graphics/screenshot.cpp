/*
 * Saves screenshots of the back buffer as BMP files. TakeScreenshot draws the queued quads and
 * picks a file name. PlanScreenshot clips the source rectangle in game coordinates, maps it into
 * window pixels and settles the output size. A size that a BMP file cannot hold is refused up
 * front. Otherwise CaptureAndSave reads the window rectangle, resamples it when the plan asks for
 * that, makes every pixel opaque and writes the file.
 */
#include "graphics/screenshot.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/log.h"
#include "graphics/bmp_writer.h"
#include "graphics/render.h"
#include "graphics/render_backend.h"
#include "graphics/sprite_batch.h"
#include "graphics/surface.h"

namespace {

// Advances once for each unnamed screenshot: "screen000.bmp", then "screen001.bmp"; %.3d pads to
// at least three digits, so 1000 gives "screen1000.bmp".
int g_screenshotCounter = 0;

std::string NextScreenshotName() {
    char name[64];
    std::snprintf(name, sizeof name, "screenshots/screen%.3d.bmp", g_screenshotCounter++);
    return name;
}

void CaptureAndSave(const std::string& fileName, const ScreenshotPlan& plan) {
    Surface capture;
    const ScreenshotRect& w = plan.window;
    if (!Backend().ReadBackBuffer(w.left, w.top, w.right, w.bottom, capture)) {
        VELK_WARNING("TakeScreenshot: \"%s\" - the back buffer could not be read", fileName.c_str());
        return;
    }
    // A capture with no pixels is saved as it was read.
    if (plan.resample && capture.PixelCount() > 0) {
        Surface resized;
        resized.Create(plan.destination.width, plan.destination.height, true);
        CopyResized(capture, resized);
        capture = std::move(resized);
    }
    // The back buffer's alpha byte is not kept: every saved pixel gets alpha 255.
    SetOpaque(capture);
    SaveSurfaceAsBMP(fileName, capture);
}

}  // namespace

ScreenshotPlan PlanScreenshot(const std::string& name, const ScreenshotRect* source, const ScreenshotSize* destination) {
    const RendererState& r = g_renderer;
    // With no source rectangle the whole virtual screen is taken; a given one is clipped to that
    // screen.
    ScreenshotRect src{0, 0, r.virtualWidth, r.virtualHeight};
    if (source) {
        src = {std::max(source->left, 0), std::max(source->top, 0), std::min(source->right, r.virtualWidth),
               std::min(source->bottom, r.virtualHeight)};
        // Clipping can leave nothing, e.g. a rectangle lying wholly to the right of the screen;
        // the message shows the rectangle as it was passed in.
        if (src.left >= src.right || src.top >= src.bottom)
            VELK_ERROR("Bad source rect {left=%d, top=%d, rigth=%d, bottom=%d}!\n <%s>", source->left, source->top,
                       source->right, source->bottom, name.c_str());
    }
    // Game to window pixels by the letterbox scale and offset, truncated: with scaleX 2 and
    // offsetX 80, x 100 becomes 280.
    const auto wx = [&r](int x) { return static_cast<int>(static_cast<float>(x) * r.scaleX + r.offsetX); };
    const auto wy = [&r](int y) { return static_cast<int>(static_cast<float>(y) * r.scaleY + r.offsetY); };
    ScreenshotPlan plan{src, {wx(src.left), wy(src.top), wx(src.right), wy(src.bottom)}, {}, false};
    const int srcWidth = src.right - src.left, srcHeight = src.bottom - src.top;
    // A missing destination, or one with a side below 1, takes that side from the clipped source.
    plan.destination = {destination && destination->width >= 1 ? destination->width : srcWidth,
                        destination && destination->height >= 1 ? destination->height : srcHeight};
    const bool unscaled = r.scaleX == 1.0f && r.scaleY == 1.0f;
    // Resampled when the output size differs from the source, or when a size was asked for while
    // the window is scaled; in that case the captured window rectangle has scaled sides.
    plan.resample = plan.destination.width != srcWidth || plan.destination.height != srcHeight ||
                    (destination != nullptr && !unscaled);
    return plan;
}

void TakeScreenshot(const char* name, const ScreenshotRect* source, const ScreenshotSize* destination) {
    // The back buffer must hold the queued quads before it is read.
    FlushBatch(kAllBatchSlots);
    const std::string fileName = name ? name : NextScreenshotName();
    const ScreenshotPlan plan = PlanScreenshot(fileName, source, destination);
    LogPrintf("TakeScreenshot: \"%s\", srcRect={%d, %d, %d, %d}, destSize={%d, %d}", fileName.c_str(),
              plan.source.left, plan.source.top, plan.source.right, plan.source.bottom, plan.destination.width,
              plan.destination.height);
    // Refused before anything is captured: the resample alone would take the memory.
    if (!BmpSizeFits(plan.destination.width, plan.destination.height)) {
        VELK_WARNING("TakeScreenshot: \"%s\" - %dx%d pixels do not fit in a BMP file", fileName.c_str(),
                     plan.destination.width, plan.destination.height);
        return;
    }
    try {
        CaptureAndSave(fileName, plan);
    } catch (const std::bad_alloc&) {
        // Scripts take screenshots: nothing may unwind through them.
        VELK_WARNING("TakeScreenshot: \"%s\" - not enough memory for %dx%d pixels", fileName.c_str(),
                     plan.destination.width, plan.destination.height);
    }
}
