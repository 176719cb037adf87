/*
 * Implements the OpenGL back end of the renderer with the fixed-function pipeline: it creates the
 * context on the window, sets up textures, draws into framebuffer-object render targets, batches
 * indexed draws, presents frames and reads back the window. All of it shares the one g_backEnd
 * record, which holds the context, the active target, the states the scripts asked for, and
 * mirrors of what the context has bound. Indexed draws are held in a DrawQueue while their
 * texture, addressing mode and filter stay the same, and most state changes send the held draws
 * first. GL_Init must run before the rest; most entry points return early while there is no
 * context.
 */
#include "graphics/render_gl.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "core/log.h"
#include "graphics/fbo_render_buffer.h"
#include "graphics/gl_draw_queue.h"
#include "graphics/render.h"
#include "graphics/sprite_batch.h"
#include "graphics/surface.h"
#include "graphics/texture.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/gl_context.h"

namespace {

// States that target switches re-apply: the front face follows where drawing goes.
struct BackEnd {
    // Null while the back end is closed; most entry points test it and do nothing without it.
    std::unique_ptr<GLContext> context;
    const FBORenderBuffer* target = nullptr;  // the render target drawn into, or null
    int cullMode = kCullNone;
    bool depthTest = false;
    gl::Boolean colorMask[4] = {1, 1, 1, 1};
    // Resized to width * height * 4 for each alpha upload, so its capacity only grows.
    std::vector<uint8_t> expanded;  // alpha uploads widened to RGBA, kept between calls
    // Holds draws that share one texture, addressing mode and filter until FlushDraws sends them
    // as a single DrawElements.
    DrawQueue queue;
    // boundTexture mirrors the context's binding so that BindContextTexture can skip rebinding;
    // texture is only what the next draw asks for.
    uint32_t boundTexture = 0;  // the texture the context has bound
    uint32_t texture = 0;       // the texture, addressing mode and filter the next draw uses
    int mode = kAddressClamp;
    bool nearest = false;
    // -1 matches no real request, so the first GL_SetBlendState after init always reaches the
    // context.
    int blend[4] = {-1, -1, -1, -1};  // the blend state last set: src, dst, enabled, equation
};

BackEnd g_backEnd;

gl::Int Param(gl::Enum value) {
    return static_cast<gl::Int>(value);
}

// Codes other than clamp, mirror and border fall through to plain repeat.
gl::Enum AddressMode(int mode) {
    switch (mode) {
        case kAddressClamp: return gl::CLAMP_TO_EDGE;
        case kAddressMirror: return gl::MIRRORED_REPEAT;
        case kAddressBorder: return gl::CLAMP_TO_BORDER;
        default: return gl::REPEAT;
    }
}

// Acts on whichever texture is bound; with no mipmaps a non-mipmap min filter is needed for the
// texture to be complete in GL.
void SetFilters(bool nearest) {
    const gl::Int filter = Param(nearest ? gl::NEAREST : gl::LINEAR);
    g_gl.TexParameteri(gl::TEXTURE_2D, gl::TEXTURE_MIN_FILTER, filter);
    g_gl.TexParameteri(gl::TEXTURE_2D, gl::TEXTURE_MAG_FILTER, filter);
}

// The cache is only right if every bind goes through here; deleting a texture has to clear it,
// which GL_DeleteTexture does.
void BindContextTexture(uint32_t texture) {
    if (texture == g_backEnd.boundTexture) return;
    g_gl.BindTexture(gl::TEXTURE_2D, texture);
    g_backEnd.boundTexture = texture;
}

// Binds the new name so the TexImage2D that follows fills it, and sets linear filtering so that a
// single-level texture can be sampled.
uint32_t NewTexture() {
    gl::Uint name = 0;
    g_gl.GenTextures(1, &name);
    BindContextTexture(name);
    SetFilters(false);
    return name;
}

// Wrap and filter are per-texture state in GL, so they are set again on every draw; texture 0
// skips them. The arrays are read from client memory with the interleaved RenderVertex stride,
// using the client states that SetFixedStates enabled.
void DrawFrom(const RenderVertex* vertices, const uint16_t* indices, int indexCount, uint32_t texture, int mode,
              bool nearest) {
    const GLFunctions& f = g_gl;
    BindContextTexture(texture);
    if (texture) {
        const gl::Int wrap = Param(AddressMode(mode));
        f.TexParameteri(gl::TEXTURE_2D, gl::TEXTURE_WRAP_S, wrap);
        f.TexParameteri(gl::TEXTURE_2D, gl::TEXTURE_WRAP_T, wrap);
        SetFilters(nearest);
    }
    constexpr gl::Sizei kStride = sizeof(RenderVertex);
    f.VertexPointer(3, gl::FLOAT, kStride, &vertices->x);
    f.TexCoordPointer(2, gl::FLOAT, kStride, &vertices->u);
    f.ColorPointer(4, gl::UNSIGNED_BYTE, kStride, &vertices->color);
    f.DrawElements(gl::TRIANGLES, indexCount, gl::UNSIGNED_SHORT, indices);
}

// Every call that changes what a draw does sends the held draws first.
void FlushDraws() {
    DrawQueue& queue = g_backEnd.queue;
    if (queue.Empty()) return;
    DrawFrom(queue.vertices.data(), queue.indices.data(), static_cast<int>(queue.indices.size()), queue.texture,
             queue.mode, queue.nearest);
    Queue_Clear(queue);
}

// Window y grows upward; in a target the projection is flipped as well, so the winding
// the scripts mean is reversed there.
void ApplyCullMode() {
    FlushDraws();
    const GLFunctions& f = g_gl;
    const int mode = g_backEnd.cullMode;
    if (mode != kCullBack && mode != kCullFront) {
        f.Disable(gl::CULL_FACE);
        return;
    }
    const bool inTarget = g_backEnd.target != nullptr;
    f.Enable(gl::CULL_FACE);
    f.FrontFace(inTarget ? gl::CCW : gl::CW);
    f.CullFace(mode == kCullBack ? gl::BACK : gl::FRONT);
}

// Depth writes follow the test, so with the test off the depth buffer is left untouched.
void ApplyDepthTest() {
    FlushDraws();
    const bool on = g_backEnd.depthTest;
    on ? g_gl.Enable(gl::DEPTH_TEST) : g_gl.Disable(gl::DEPTH_TEST);
    g_gl.DepthMask(on);
}

// Viewport, projection and model-view for the window or the active target; the scripts'
// cull and depth states stay as they were set.
void SetView(const FBORenderBuffer* buffer) {
    FlushDraws();
    const GLFunctions& f = g_gl;
    const int width = buffer ? buffer->width : g_renderer.windowWidth;
    const int height = buffer ? buffer->height : g_renderer.windowHeight;
    buffer ? buffer->Bind() : FBORenderBuffer::Unbind();
    f.Viewport(0, 0, width, height);
    SetProjection(buffer != nullptr, width, height);
    f.MatrixMode(gl::MODELVIEW);
    f.LoadIdentity();
    f.Enable(gl::TEXTURE_2D);
    ApplyCullMode();
    ApplyDepthTest();
}

// Masks do not apply to clears on the other back end: everything is cleared here too.
void ClearAll(float red, float green, float blue, float alpha, bool depth) {
    FlushDraws();
    const GLFunctions& f = g_gl;
    const gl::Boolean* mask = g_backEnd.colorMask;
    f.ColorMask(1, 1, 1, 1);
    f.DepthMask(1);
    f.ClearColor(red, green, blue, alpha);
    f.ClearDepth(g_renderer.clearDepth);
    f.Clear(gl::COLOR_BUFFER_BIT | (depth ? gl::DEPTH_BUFFER_BIT : 0));
    f.ColorMask(mask[0], mask[1], mask[2], mask[3]);
    f.DepthMask(g_backEnd.depthTest);
}

// A null GetString result is logged as an empty string instead of being dereferenced.
const char* Text(const unsigned char* text) {
    return text ? reinterpret_cast<const char*>(text) : "";
}

// A new context has nothing bound and no known blend state, so the mirrors are reset to match it
// and the queue is emptied before it is used.
void SetFixedStates() {
    const GLFunctions& f = g_gl;
    // Rows of any byte width are packed tightly in every upload.
    f.PixelStorei(gl::UNPACK_ALIGNMENT, 1);
    f.DepthFunc(gl::LEQUAL);
    f.Enable(gl::BLEND);
    f.BlendFunc(gl::SRC_ALPHA, gl::ONE_MINUS_SRC_ALPHA);
    f.EnableClientState(gl::VERTEX_ARRAY);
    f.EnableClientState(gl::TEXTURE_COORD_ARRAY);
    f.EnableClientState(gl::COLOR_ARRAY);
    g_backEnd.cullMode = kCullNone;
    g_backEnd.depthTest = false;
    g_backEnd.boundTexture = g_backEnd.texture = 0;
    std::fill(std::begin(g_backEnd.blend), std::end(g_backEnd.blend), -1);
    Queue_Clear(g_backEnd.queue);
    Queue_Reserve(g_backEnd.queue);
    std::fill(std::begin(g_backEnd.colorMask), std::end(g_backEnd.colorMask), gl::Boolean{1});
}

}  // namespace

// Reads and logs one pending error flag per call; other flags, if any, stay for the next check.
void GL_LogPendingError(const char* label, const char* file, int line) {
    if (!g_backEnd.context) return;
    const gl::Enum error = g_gl.GetError();
    if (error != gl::NO_ERROR)
        LogPrintf("[%s : %d] GL ERROR {%u}: %s", file, line, error, label);
}

#define GL_CHECK(label) GL_LogPendingError(label, __FILE__, __LINE__)

// The GL function pointers are loaded before any other g_gl call. SetFixedStates has to come
// before GL_ResetView because the view code reads the cull and depth fields that it resets.
bool GL_Init(SDL_Window* window) {
    g_backEnd.context = std::make_unique<GLContext>(window);
    switch (g_backEnd.context->error()) {
        case GLContextError::NoContext:
            LogPrintf("SDL: %s", GLPlatformError());
            GL_Close();
            VELK_ERROR("OpenGL error: Can't Create A GL Rendering Context.");
        case GLContextError::NotCurrent:
            LogPrintf("SDL: %s", GLPlatformError());
            GL_Close();
            VELK_ERROR("OpenGL error: Can't Create A GL Device Context.");
        case GLContextError::None: break;
    }
    if (!LoadGLCoreFunctions()) {
        GL_Close();
        VELK_ERROR("OpenGL error: Can't Create A GL Rendering Context.");
    }
    GL_LoadExtensions();
    LogPrintf("OpenGL: %s, %s, %s", Text(g_gl.GetString(gl::VENDOR)), Text(g_gl.GetString(gl::RENDERER)),
              Text(g_gl.GetString(gl::VERSION)));
    // No vertical sync; a driver that refuses to change it just keeps its own.
    if (!SetGLSwapInterval(0)) LogPrintf("OpenGL: the swap interval stays the driver's");
    SetFixedStates();
    GL_ResetView();
    g_renderer.sceneBegun = false;
    return true;
}

// Held draws are thrown away without being drawn, and the target pointer is forgotten before the
// context goes.
void GL_Close() {
    Queue_Clear(g_backEnd.queue);
    g_backEnd.target = nullptr;
    g_backEnd.context.reset();
}

// Flushing first puts held draws into this frame rather than the next.
bool GL_Present() {
    if (!g_backEnd.context) return false;
    FlushDraws();
    SwapGLWindow(g_backEnd.context->window());
    return true;
}

void GL_ResetView() {
    SetView(nullptr);
    CreateVertexBuffer();
}

// Clears colour to opaque black and depth to g_renderer.clearDepth, then resets the model-view
// matrix.
void GL_Clear() {
    ClearAll(0.0f, 0.0f, 0.0f, 1.0f, true);
    g_gl.MatrixMode(gl::MODELVIEW);
    g_gl.LoadIdentity();
}

void GL_SetProjectionMatrix(const float matrix[16]) {
    if (!g_backEnd.context) return;
    FlushDraws();
    // Row by row with row vectors is column by column with column vectors: loaded as it is.
    g_gl.MatrixMode(gl::PROJECTION);
    g_gl.LoadMatrixf(matrix);
    g_gl.MatrixMode(gl::MODELVIEW);
}

// The codes kBlendFactorZero to kBlendFactorInvDestColor map to the table in order, so
// kBlendFactorZero + 4 gives SRC_ALPHA; any other code gives ONE.
unsigned GL_BlendFactor(int code) {
    static constexpr gl::Enum kFactors[] = {gl::ZERO,      gl::ONE,
                                            gl::SRC_COLOR, gl::ONE_MINUS_SRC_COLOR,
                                            gl::SRC_ALPHA, gl::ONE_MINUS_SRC_ALPHA,
                                            gl::DST_ALPHA, gl::ONE_MINUS_DST_ALPHA,
                                            gl::DST_COLOR, gl::ONE_MINUS_DST_COLOR};
    return code >= kBlendFactorZero && code <= kBlendFactorInvDestColor ? kFactors[code - kBlendFactorZero] : gl::ONE;
}

void GL_SetBlendState(int src, int dst, bool enabled, int equation) {
    if (!g_backEnd.context) return;
    // Text sets alpha blending before each string: the same state keeps the draws merged.
    const int state[4] = {src, dst, enabled ? 1 : 0, equation};
    // All four values must match the last ones set for the call to be skipped without flushing.
    if (std::equal(std::begin(state), std::end(state), std::begin(g_backEnd.blend))) return;
    FlushDraws();
    std::copy(std::begin(state), std::end(state), std::begin(g_backEnd.blend));
    // Without the entry point the equation was never set: the next request tries again.
    if (!g_gl.BlendEquation) g_backEnd.blend[3] = -1;
    enabled ? g_gl.Enable(gl::BLEND) : g_gl.Disable(gl::BLEND);
    g_gl.BlendFunc(GL_BlendFactor(src), GL_BlendFactor(dst));
    GL_SetBlendEquation(equation);
}

// The equation is left as it was when the entry point is missing or the code is outside
// kBlendOpAdd to kBlendOpMax; kBlendOpAdd + 1 selects FUNC_SUBTRACT.
void GL_SetBlendEquation(int code) {
    static constexpr gl::Enum kEquations[] = {gl::FUNC_ADD, gl::FUNC_SUBTRACT, gl::FUNC_REVERSE_SUBTRACT, gl::MIN,
                                              gl::MAX};
    if (!g_gl.BlendEquation || code < kBlendOpAdd || code > kBlendOpMax) return;
    FlushDraws();
    g_gl.BlendEquation(kEquations[code - kBlendOpAdd]);
}

// The mask is stored before the flush, which only draws and does not read it, so that ClearAll can
// restore it later.
void GL_SetColorMask(bool red, bool green, bool blue, bool alpha) {
    gl::Boolean* mask = g_backEnd.colorMask;
    mask[0] = red, mask[1] = green, mask[2] = blue, mask[3] = alpha;
    FlushDraws();
    if (g_backEnd.context) g_gl.ColorMask(red, green, blue, alpha);
}

// Adding func to NEVER relies on the GL compare constants being consecutive from NEVER to ALWAYS.
// The reference value 0 to 255 is scaled to 0 to 1, so 128 gives about 0.502.
void GL_SetAlphaTest(int func, int reference) {
    if (!g_backEnd.context) return;
    FlushDraws();
    if (func == kCompareAlways) {
        g_gl.Disable(gl::ALPHA_TEST);
        return;
    }
    g_gl.Enable(gl::ALPHA_TEST);
    g_gl.AlphaFunc(gl::NEVER + static_cast<gl::Enum>(func), static_cast<float>(reference) / 255.0f);
}

void GL_SetDepthTest(bool on) {
    // Stored even without a context; target switches apply it again through SetView.
    g_backEnd.depthTest = on;
    if (g_backEnd.context) ApplyDepthTest();
}

void GL_SetCullMode(int code) {
    g_backEnd.cullMode = code;
    if (g_backEnd.context) ApplyCullMode();
}

uint32_t GL_CreateBlankTexture(int width, int height, bool alpha, bool renderTarget, bool fullColour) {
    if (!g_backEnd.context) return 0;
    // 16-bit storage is used only when tex16bit is on and the texture is neither a render target
    // nor full colour. With alpha that gives RGBA4 filled as 4-4-4-4, and without it RGB5 filled
    // as 5-6-5.
    const bool bits16 = g_renderer.tex16bit && !renderTarget && !fullColour;
    const gl::Enum internal = bits16 ? (alpha ? gl::RGBA4 : gl::RGB5) : (alpha ? gl::RGBA : gl::RGB);
    const gl::Enum format = alpha ? gl::RGBA : gl::RGB;
    const gl::Enum type = bits16 ? (alpha ? gl::UNSIGNED_SHORT_4_4_4_4 : gl::UNSIGNED_SHORT_5_6_5) : gl::UNSIGNED_BYTE;
    LogPrintf("GL_CreateBlankTexture: %d x %d (internal %u format %u type %u)", width, height, internal, format,
              type);
    const uint32_t name = NewTexture();
    // No pixels are passed, so the contents start undefined. The name is returned even if this
    // call failed, since the failure is only logged.
    g_gl.TexImage2D(gl::TEXTURE_2D, 0, Param(internal), width, height, 0, format, type, nullptr);
    GL_CHECK("GL_CreateBlankTexture");
    return name;
}

int GL_MaxTextureSide() {
    if (!g_backEnd.context) return 0;
    gl::Int side = 0;
    g_gl.GetIntegerv(gl::MAX_TEXTURE_SIZE, &side);
    return side;
}

uint32_t GL_CreateTextureFromSurface(const Surface& surface, bool dither) {
    // An empty surface or a missing context yields texture name 0.
    if (!g_backEnd.context || surface.width <= 0 || surface.height <= 0) return 0;
    const bool alpha = surface.hasAlpha;
    const bool bits16 = g_renderer.tex16bit;
    const gl::Enum internal = bits16 ? (alpha ? gl::RGBA4 : gl::RGB5) : (alpha ? gl::RGBA : gl::RGB);
    const gl::Enum format = alpha ? gl::RGBA : gl::RGB;
    const gl::Enum type = bits16 ? (alpha ? gl::UNSIGNED_SHORT_4_4_4_4 : gl::UNSIGNED_SHORT_5_6_5) : gl::UNSIGNED_BYTE;
    // The surface's own bytes are R, G, B, A: only the other layouts are converted.
    std::vector<uint8_t> converted;
    // A 32-bit surface with alpha is uploaded straight from its own bytes; every other case gets a
    // converted copy.
    if (bits16 || !alpha)
        converted = ConvertSurfacePixels(bits16 ? (alpha ? kPixelsR4G4B4A4 : kPixelsR5G6B5) : kPixelsRGB, surface, dither);
    const void* pixels = converted.empty() ? static_cast<const void*>(surface.pixels) : converted.data();
    const uint32_t name = NewTexture();
    g_gl.TexImage2D(gl::TEXTURE_2D, 0, Param(internal), surface.width, surface.height, 0, format, type, pixels);
    GL_CHECK("GL_CreateTextureFromSurface");
    return name;
}

void GL_UpdateTexture(const void* pixels, uint32_t texture, int textureWidth, int textureHeight, int x, int y,
                      int width, int height, int kind) {
    // The sums are taken in 64 bits so that a large x + width cannot overflow int and pass the
    // check.
    const bool fits = x >= 0 && y >= 0 && width > 0 && height > 0 && static_cast<int64_t>(x) + width <= textureWidth &&
                      static_cast<int64_t>(y) + height <= textureHeight;
    if (!g_backEnd.context || !texture || !pixels || !fits || kind < kUploadRGB || kind > kUploadAlpha) {
        VELK_WARNING("UpdateTexture: %dx%d at (%d, %d) of kind %d does not fit the texture", width, height, x, y,
                     kind);
        return;
    }
    // Held draws that read these texels must see the old ones.
    if (Queue_Samples(g_backEnd.queue, texture, x, y, width, height, textureWidth, textureHeight)) FlushDraws();
    BindContextTexture(texture);
    // Alpha-only data becomes white texels carrying that alpha: a 2 x 2 upload turns 4 bytes into
    // 16.
    if (kind == kUploadAlpha) {
        const auto* alpha = static_cast<const uint8_t*>(pixels);
        std::vector<uint8_t>& rgba = g_backEnd.expanded;
        rgba.resize(static_cast<std::size_t>(width) * height * 4);
        for (std::size_t i = 0; i < rgba.size() / 4; ++i) {
            rgba[i * 4] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = 255;
            rgba[i * 4 + 3] = alpha[i];
        }
        pixels = rgba.data();
    }
    // RGB rows of any width upload correctly because SetFixedStates set an unpack alignment of 1.
    const gl::Enum format = kind == kUploadRGB ? gl::RGB : gl::RGBA;
    g_gl.TexSubImage2D(gl::TEXTURE_2D, 0, x, y, width, height, format, gl::UNSIGNED_BYTE, pixels);
}

void GL_DeleteTexture(uint32_t texture) {
    if (!g_backEnd.context || !texture) return;
    // Held draws may still sample this texture, so they are drawn before it is deleted.
    FlushDraws();
    g_gl.DeleteTextures(1, &texture);
    // Deleting unbinds it; a later texture may get the name again.
    if (g_backEnd.boundTexture == texture) g_backEnd.boundTexture = 0;
    if (g_backEnd.texture == texture) g_backEnd.texture = 0;
}

std::unique_ptr<FBORenderBuffer> GL_CreateRenderTarget(int width, int height, bool withDepth, uint32_t texture) {
    if (!g_backEnd.context) return nullptr;
    FlushDraws();
    // Without framebuffer objects no target is made, and the caller gets null.
    if (!GLHasFramebufferObjects()) {
        VELK_WARNING("GL_CreateRenderTarget: no GL_EXT_framebuffer_object, the render target is refused");
        return nullptr;
    }
    auto buffer = std::make_unique<FBORenderBuffer>();
    const bool made = buffer->Create(width, height, withDepth, texture);
    // Creating leaves the window's framebuffer bound: a target being drawn into stays bound.
    if (g_backEnd.target) g_backEnd.target->Bind();
    GL_CHECK("GL_CreateRenderTarget");
    // When Create fails, the buffer is destroyed here and null is returned.
    return made ? std::move(buffer) : nullptr;
}

void GL_DeleteRenderTarget(std::unique_ptr<FBORenderBuffer> target) {
    // The pointer is cleared before the unique_ptr destroys the buffer on return, so g_backEnd
    // never points at a freed target.
    if (target && target.get() == g_backEnd.target) g_backEnd.target = nullptr;
}

bool GL_BeginRenderToTexture(const FBORenderBuffer& target, bool clearDepth, uint32_t clearColourARGB) {
    if (!g_backEnd.context) return false;
    // Set before SetView so that ApplyCullMode picks the target's front face.
    g_backEnd.target = &target;
    SetView(&target);
    // The colour is ARGB: bits 16, 8 and 0 give red, green and blue, and bit 24 gives alpha. For
    // example, 0x80FF0000 clears to red 1.0 with alpha about 0.502.
    const auto channel = [clearColourARGB](int shift) {
        return static_cast<float>(clearColourARGB >> shift & 0xFFu) / 255.0f;
    };
    ClearAll(channel(16), channel(8), channel(0), channel(24), clearDepth);
    return true;
}

void GL_EndRenderToTexture() {
    // Cleared even without a context, so a later GL_Init does not start inside a target.
    g_backEnd.target = nullptr;
    if (g_backEnd.context) SetView(nullptr);
}

// Bound when a draw needs it: consecutive draws with one texture merge.
void GL_BindTexture(uint32_t texture, int mode, bool nearest) {
    g_backEnd.texture = texture;
    g_backEnd.mode = mode;
    g_backEnd.nearest = nearest;
}

void GL_DrawIndexed(const RenderVertex* vertices, int vertexCount, const uint16_t* indices, int indexCount) {
    if (!g_backEnd.context) return;
    DrawQueue& queue = g_backEnd.queue;
    const uint32_t texture = g_backEnd.texture;
    const int mode = g_backEnd.mode;
    const bool nearest = g_backEnd.nearest;
    // Queue_Add returns false when the draw cannot join the queue. The queue is then flushed and
    // the draw is tried again on the empty queue before being drawn directly.
    if (Queue_Add(queue, texture, mode, nearest, vertices, vertexCount, indices, indexCount)) return;
    FlushDraws();
    // Larger than the queue holds: drawn at once.
    if (!Queue_Add(queue, texture, mode, nearest, vertices, vertexCount, indices, indexCount))
        DrawFrom(vertices, indices, indexCount, texture, mode, nearest);
}

bool GL_ReadBackBuffer(int left, int top, int right, int bottom, Surface& capture) {
    if (!g_backEnd.context) return false;
    FlushDraws();
    // Each edge is clamped to the window, and right and bottom are kept no smaller than left and
    // top, so the size is never negative. An empty rectangle returns true with an empty capture.
    left = std::clamp(left, 0, g_renderer.windowWidth);
    right = std::clamp(right, left, g_renderer.windowWidth);
    top = std::clamp(top, 0, g_renderer.windowHeight);
    bottom = std::clamp(bottom, top, g_renderer.windowHeight);
    capture.Create(right - left, bottom - top, true);
    if (capture.PixelCount() == 0) return true;
    // The window's picture, even while a target is being drawn into.
    const FBORenderBuffer* target = g_backEnd.target;
    if (target) FBORenderBuffer::Unbind();
    // Rows come bottom-up, as the picture file stores them.
    g_gl.ReadPixels(left, g_renderer.windowHeight - bottom, capture.width, capture.height, gl::BGRA,
                    gl::UNSIGNED_BYTE, capture.pixels);
    // The target that was being drawn into is bound again so that drawing into it can continue.
    if (target) target->Bind();
    GL_CHECK("GL_ReadBackBuffer");
    return true;
}
