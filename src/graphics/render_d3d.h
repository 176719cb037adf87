#pragma once
// The Direct3D 9 back end of the renderer: the device on the engine window, its fixed
// states, device textures and render targets, uploads, presenting and device loss.
#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/d3dx9.h"

struct SDL_Window;
class Surface;

bool D3D_Init(SDL_Window* window);
bool D3D_Close();
bool D3D_Present();

// The device, null while the back end is closed.
IDirect3DDevice9* D3D_Device();
void D3D_SetProjectionMatrix(const float matrix[16]);

IDirect3DTexture9* D3D_CreateBlankTexture(int width, int height, bool alpha, bool dynamic, bool fullColour,
                                          bool renderTarget);
// dither: error diffusion when the texture is kept at 16 bits.
IDirect3DTexture9* D3D_CreateTextureFromSurface(const Surface& surface, bool dither);
// The largest texture side the device takes; 0 while there is no device.
int D3D_MaxTextureSide();
ID3DXRenderToSurface* D3D_CreateRenderTarget(IDirect3DTexture9* texture, D3DFORMAT depthFormat);
// The texture on stage 0 (null: none) with the addressing mode on both axes.
void D3D_BindTexture(IDirect3DTexture9* texture, int mode);
// Drawing goes into level 0 of the texture through its render-to-surface object until
// D3D_EndRenderToTexture.
bool D3D_BeginRenderToTexture(IDirect3DTexture9* texture, ID3DXRenderToSurface* target, bool clearDepth,
                              uint32_t clearColour);
void D3D_EndRenderToTexture();
void D3D_UpdateTexture(int x, int y, IDirect3DTexture9* texture, int width, int height, const void* pixels, int kind);
void D3D_SetLinearFiltering();
const char* D3D_ErrorName(HRESULT result);
// A window rectangle of the back buffer, clipped to it, rows bottom-up, bytes B, G, R, A;
// false when nothing could be read.
bool D3D_ReadBackBuffer(int left, int top, int right, int bottom, Surface& capture);

// What the device was created with (kept for the reset when closing).
const D3DPRESENT_PARAMETERS& D3D_PresentParameters();

// Test seam: drive the front end over a device made elsewhere (takes a reference;
// null detaches). The client vertex array comes and goes with it.
void D3D_AttachDeviceForTest(IDirect3DDevice9* device);
