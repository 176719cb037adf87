#pragma once
// The OpenGL back end of the renderer: the context on the engine window, its fixed
// states, the renderer's codes mapped to OpenGL, textures, render targets as framebuffer
// objects, uploads, drawing from the client vertex array, presenting and readback.
//   GL_Init, GL_Close, GL_Present     the context's life (start-up failures are fatal)
//   GL_ResetView, GL_Clear            the window's view; the frame's clear
//   GL_SetProjectionMatrix            the projection the front end computed
//   GL_BlendFactor, GL_SetBlendState, GL_SetBlendEquation, GL_SetColorMask,
//   GL_SetAlphaTest, GL_SetDepthTest, GL_SetCullMode      the render-state setters
//   GL_CreateBlankTexture, GL_CreateTextureFromSurface, GL_UpdateTexture, GL_DeleteTexture
//   GL_MaxTextureSide                 the largest texture side the context takes
//   GL_CreateRenderTarget, GL_DeleteRenderTarget, GL_BeginRenderToTexture, GL_EndRenderToTexture
//   GL_BindTexture, GL_DrawIndexed    one indexed draw from the client vertex array
//   GL_ReadBackBuffer                 a window rectangle, bottom-up, bytes B, G, R, A
//   GL_LogPendingError                "[file : line] GL ERROR {code}: label"
#include <cstdint>
#include <memory>

struct SDL_Window;
class Surface;
struct RenderVertex;
class FBORenderBuffer;

bool GL_Init(SDL_Window* window);
void GL_Close();
bool GL_Present();

void GL_ResetView();
void GL_Clear();
void GL_SetProjectionMatrix(const float matrix[16]);

// Renderer blend-factor code (1..10) to OpenGL; anything else gives ONE.
unsigned GL_BlendFactor(int code);
void GL_SetBlendState(int src, int dst, bool enabled, int equation);
// Does nothing without glBlendEquation or for an unknown code.
void GL_SetBlendEquation(int code);
void GL_SetColorMask(bool red, bool green, bool blue, bool alpha);
void GL_SetAlphaTest(int func, int reference);
void GL_SetDepthTest(bool on);
void GL_SetCullMode(int code);

// 0 when the context refuses.
uint32_t GL_CreateBlankTexture(int width, int height, bool alpha, bool renderTarget, bool fullColour);
// dither: error diffusion when the texture is kept at 16 bits.
uint32_t GL_CreateTextureFromSurface(const Surface& surface, bool dither);
// 0 while there is no context.
int GL_MaxTextureSide();
// A rectangle of a textureWidth x textureHeight texture.
void GL_UpdateTexture(const void* pixels, uint32_t texture, int textureWidth, int textureHeight, int x, int y,
                      int width, int height, int kind);
void GL_DeleteTexture(uint32_t texture);

// Null without the framebuffer-object extension or when the framebuffer is incomplete;
// an active target stays bound.
std::unique_ptr<FBORenderBuffer> GL_CreateRenderTarget(int width, int height, bool withDepth, uint32_t texture);
// Drawn into no more once it goes, even while active.
void GL_DeleteRenderTarget(std::unique_ptr<FBORenderBuffer> target);
bool GL_BeginRenderToTexture(const FBORenderBuffer& target, bool clearDepth, uint32_t clearColourARGB);
void GL_EndRenderToTexture();

// nearest: point sampling for draws that map texels 1:1 onto pixels, where it gives the
// filtered pixels at a fraction of a software rasteriser's cost.
void GL_BindTexture(uint32_t texture, int mode, bool nearest = false);
// Held back and merged with the next draws while no state changes; the vertices are copied.
void GL_DrawIndexed(const RenderVertex* vertices, int vertexCount, const uint16_t* indices, int indexCount);

bool GL_ReadBackBuffer(int left, int top, int right, int bottom, Surface& capture);

void GL_LogPendingError(const char* label, const char* file, int line);
