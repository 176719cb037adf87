// The device's objects: formats and locked memory, deferred drawing, loss and reset,
// presenting into an SDL window, and the utility functions.
#include <SDL.h>

#include <cmath>
#include <cstring>
#include <random>

#include "device_fixture.h"
#include "platform/d3d9/d3dx9.h"

namespace {

// Reads a 16-bit field of the BMP header, low byte first.
uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

TEST_F(DeviceTest, LockedTextureMemoryIsLaidOutAsTheFormatAtItsPitch) {
    struct Case {
        D3DFORMAT requested, stored;
        int bytes;
        uint32_t written;  // the pixel value written, in the format's own layout
        uint32_t drawn;    // what the device then draws from it
    };
    // X8R8G8B8 draws with alpha 0xFF whatever its fourth byte holds. R8G8B8 is stored as X8R8G8B8,
    // so its 0x12 is ignored. A4R4G4B4 widens each nibble by repeating it, so 0x8C42 becomes 0x88,
    // 0xCC, 0x44, 0x22. R5G6B5 0xF81F has red and blue at 31 and green at 0, drawn as 0xFFFF00FF.
    const Case cases[] = {
        {D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8, 4, 0x80C04020, 0x80C04020},
        {D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, 4, 0x00C04020, 0xFFC04020},
        {D3DFMT_R8G8B8, D3DFMT_X8R8G8B8, 4, 0x12C04020, 0xFFC04020},
        {D3DFMT_A4R4G4B4, D3DFMT_A4R4G4B4, 2, 0x8C42, 0x88CC4422},
        {D3DFMT_R5G6B5, D3DFMT_R5G6B5, 2, 0xF81F, 0xFFFF00FF},
    };
    for (const Case& c : cases) {
        ComPtr<IDirect3DTexture9> texture;
        // The stored format can differ from the requested one; the level description shows which
        // was chosen.
        ASSERT_EQ(D3DXCreateTexture(dev_.Get(), 3, 2, 1, 0, c.requested, D3DPOOL_MANAGED, texture.ReleaseAndGetAddressOf()),
                  D3D_OK);
        D3DSURFACE_DESC desc;
        ASSERT_EQ(texture->GetLevelDesc(0, &desc), D3D_OK);
        EXPECT_EQ(desc.Format, c.stored);
        EXPECT_EQ(desc.Width, 3u);
        EXPECT_EQ(desc.Height, 2u);
        D3DLOCKED_RECT locked;
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
        // The pitch may be wider than the 3 pixels of a row, so rows are reached through Pitch,
        // not width times pixel size.
        EXPECT_GE(locked.Pitch, 3 * c.bytes);
        // Only pixel (2, 1) gets the value; the rest stays zero.
        uint8_t* base = static_cast<uint8_t*>(locked.pBits);
        // Only each row's 3 * bytes pixel bytes are zeroed; any padding past them within the pitch
        // is left as it was.
        for (int y = 0; y < 2; ++y) std::memset(base + y * locked.Pitch, 0, 3 * c.bytes);
        // Pixel (2, 1) lies one pitch down and two pixels across, and only the first c.bytes bytes
        // of written are copied there.
        std::memcpy(base + locked.Pitch + 2 * c.bytes, &c.written, c.bytes);
        ASSERT_EQ(texture->UnlockRect(0), D3D_OK);

        ClearTo(0);
        ASSERT_EQ(dev_->SetTexture(0, texture.Get()), D3D_OK);
        // 0.5f / 3 and 0.25f are half a texel of the 3-wide and 2-high texture, shifting the
        // coordinates so that each pixel samples its own texel.
        Quad(0, 0, 3, 2, 0xFFFFFFFF, 0.5f / 3, 0.25f, 1 + 0.5f / 3, 1.25f);
        EXPECT_EQ(Pixel(2, 1), c.drawn) << "format " << c.requested;
        // The neighbour shows its zeroed texel. Alpha is masked off because formats without alpha
        // draw it as 0xFF.
        EXPECT_EQ(Pixel(1, 1) & 0x00FFFFFF, 0u) << "format " << c.requested;

        // A locked sub-rectangle starts at its own corner.
        const RECT r{2, 1, 3, 2};
        // With a rectangle, pBits points at its top-left texel, (2, 1), so the value written there
        // comes first.
        ASSERT_EQ(texture->LockRect(0, &locked, &r, D3DLOCK_READONLY), D3D_OK);
        EXPECT_EQ(std::memcmp(locked.pBits, &c.written, c.bytes), 0);
        ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
    }
}

// Each of these is refused: a rectangle reaching x = 5 on a 4-wide level, one whose left equals
// its right, level 1 of a texture made with a single level, a second lock of a locked level, and
// an unlock of a level that is not locked. The refused locks leave the level unlocked, as the full
// lock after them succeeds.
TEST_F(DeviceTest, BadLocksAreRefused) {
    ComPtr<IDirect3DTexture9> texture;
    ASSERT_EQ(dev_->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, texture.ReleaseAndGetAddressOf(), nullptr),
              D3D_OK);
    D3DLOCKED_RECT locked;
    const RECT outside{2, 2, 5, 4}, empty{1, 1, 1, 3};
    EXPECT_EQ(texture->LockRect(0, &locked, &outside, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(texture->LockRect(0, &locked, &empty, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(texture->LockRect(1, &locked, nullptr, 0), D3DERR_INVALIDCALL);
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL) << "already locked";
    EXPECT_EQ(texture->UnlockRect(0), D3D_OK);
    EXPECT_EQ(texture->UnlockRect(0), D3DERR_INVALIDCALL);
}

// Each draw names vertices it was not given. The first uses index 3 of three vertices, and the
// second uses index 0 below a minimum vertex index of 1. The third reads the same triangle at a
// stride of 20. All three are refused before drawing, so the target stays 0.
TEST_F(DeviceTest, DrawsReachingPastTheirVerticesAreRefused) {
    const std::vector<Vertex> v = {At(0, 0, ~0u), At(10, 0, ~0u), At(0, 10, ~0u)};
    EXPECT_EQ(Draw(v, {0, 1, 3}), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev_->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 1, 2, 1, std::vector<uint16_t>{0, 1, 2}.data(),
                                           D3DFMT_INDEX16, v.data(), sizeof(Vertex)),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(dev_->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 3, 1, std::vector<uint16_t>{0, 1, 2}.data(),
                                           D3DFMT_INDEX16, v.data(), 20),
              D3DERR_INVALIDCALL);
    for (uint32_t p : Pixels()) ASSERT_EQ(p, 0u);
}

// The quad sampling the green texel is still deferred when the lock comes. The lock waits for it,
// so the first quad keeps green and only the second sees red.
TEST_F(DeviceTest, LockingATexturePendingDrawingUsesWaitsForThatDrawing) {
    auto texture = MakeTexture(1, 1, {0xFF00FF00});
    ASSERT_EQ(dev_->SetTexture(0, texture.Get()), D3D_OK);
    Quad(0, 0, 8, 8, 0xFFFFFFFF);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    const uint32_t red = 0xFFFF0000;
    std::memcpy(locked.pBits, &red, 4);
    ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
    Quad(8, 0, 16, 8, 0xFFFFFFFF);
    EXPECT_EQ(Pixel(4, 4), 0xFF00FF00u);
    EXPECT_EQ(Pixel(12, 4), red);
}

// Texels left..right-1 of a one-row texture.
void WriteTexels(IDirect3DTexture9* texture, LONG left, LONG right, uint32_t colour) {
    const RECT rect{left, 0, right, 1};
    D3DLOCKED_RECT locked;
    ASSERT_EQ(texture->LockRect(0, &locked, &rect, 0), D3D_OK);
    for (LONG x = 0; x < right - left; ++x) std::memcpy(static_cast<uint8_t*>(locked.pBits) + x * 4, &colour, 4);
    ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
}

// A texture updated while drawing samples it (a text cache): once a lock has had to wait,
// later locks wait only when they meet texels that pending draws sample.
TEST_F(DeviceTest, LockingTexelsNoPendingDrawSamplesDoesNotWait) {
    const uint32_t green = 0xFF00FF00, red = 0xFFFF0000, blue = 0xFF0000FF;
    auto texture = MakeTexture(64, 1, std::vector<uint32_t>(64, green));
    ASSERT_EQ(dev_->SetTexture(0, texture.Get()), D3D_OK);
    const auto write = [&](LONG left, LONG right, uint32_t colour) { WriteTexels(texture.Get(), left, right, colour); };
    ComPtr<IDirect3DQuery9> query;
    ASSERT_EQ(dev_->CreateQuery(D3DQUERYTYPE_EVENT, query.ReleaseAndGetAddressOf()), D3D_OK);
    // Texels 0-7, then the first lock of them waits (and starts the noting).
    Quad(0, 0, 8, 8, 0xFFFFFFFF, 0.0f, 0, 8 / 64.0f, 1);
    write(0, 8, red);
    // Texels 0-7 again, now red; texels 40-47 are far from them: no waiting.
    Quad(8, 0, 16, 8, 0xFFFFFFFF, 0.0f, 0, 8 / 64.0f, 1);
    // The marker follows the second quad, showing whether that quad is still pending after the
    // next lock.
    ASSERT_EQ(query->Issue(D3DISSUE_END), D3D_OK);
    write(40, 48, blue);
    EXPECT_EQ(query->GetData(nullptr, 0, 0), S_FALSE) << "a lock elsewhere left the drawing pending";
    // Texels 40-47, blue; then writing into what is pending waits for it.
    Quad(16, 0, 24, 8, 0xFFFFFFFF, 40 / 64.0f, 0, 48 / 64.0f, 1);
    // Texels 4..43 reach into 40-47, which the pending third quad reads. The lock waits, and with
    // it the marker issued earlier is reached.
    write(4, 44, green);
    EXPECT_EQ(query->GetData(nullptr, 0, 0), S_OK) << "a lock over pending reads finished them";
    // Pixel offset k in these quads samples texel 40 + k, so this quad reads the texels after the
    // last write. At x = 26 that is texel 42, now green; at x = 30 it is texel 46, still blue.
    Quad(24, 0, 32, 8, 0xFFFFFFFF, 40 / 64.0f, 0, 48 / 64.0f, 1);
    EXPECT_EQ(Pixel(4, 4), green);
    EXPECT_EQ(Pixel(12, 4), red);
    EXPECT_EQ(Pixel(20, 4), blue);
    EXPECT_EQ(Pixel(26, 4), green);
    EXPECT_EQ(Pixel(30, 4), blue);
}

// Frames of drawing that sampled all over the texture, each finished, then a frame of many
// draws of its first texels: what the finished frames read no longer counts, so a lock
// beside what is pending does not wait (kept, those reads merged with the pending ones into
// one rectangle that met every lock, once a frame's draws made the list long).
TEST_F(DeviceTest, ReadsOfFinishedDrawingDoNotMakeLocksWait) {
    auto texture = MakeTexture(64, 1, std::vector<uint32_t>(64, 0xFF00FF00));
    ASSERT_EQ(dev_->SetTexture(0, texture.Get()), D3D_OK);
    ComPtr<IDirect3DQuery9> query;
    ASSERT_EQ(dev_->CreateQuery(D3DQUERYTYPE_EVENT, query.ReleaseAndGetAddressOf()), D3D_OK);
    Quad(0, 0, 8, 8, 0xFFFFFFFF, 0.0f, 0, 8 / 64.0f, 1);
    WriteTexels(texture.Get(), 0, 8, 0xFFFF0000);  // waits, and starts the noting
    // Frame f samples texels 8f..8f+7, so the eight frames cover all 64 texels. Each frame ends
    // with a flushed event query, which must be reached before the next frame starts.
    for (int frame = 0; frame < 8; ++frame) {
        const float left = static_cast<float>(frame) / 8;
        Quad(0, 0, 8, 8, 0xFFFFFFFF, left, 0, left + 1 / 8.0f, 1);
        ASSERT_EQ(query->Issue(D3DISSUE_END), D3D_OK);
        ASSERT_EQ(query->GetData(nullptr, 0, D3DGETDATA_FLUSH), S_OK);
    }
    // Enough draws of texels 0-7 to make the list of pending reads long, all before the marker.
    for (int draw = 0; draw < 3000; ++draw) Quad(0, 0, 8, 8, 0xFFFFFFFF, 0.0f, 0, 8 / 64.0f, 1);
    ASSERT_EQ(query->Issue(D3DISSUE_END), D3D_OK);
    WriteTexels(texture.Get(), 40, 48, 0xFF0000FF);
    EXPECT_EQ(query->GetData(nullptr, 0, 0), S_FALSE) << "a lock beside the pending reads waited";
    Quad(8, 0, 16, 8, 0xFFFFFFFF, 40 / 64.0f, 0, 48 / 64.0f, 1);
    // Pixel (4, 4) comes from the last of the 3000 draws, which sampled texels 0-7 after they were
    // written red.
    EXPECT_EQ(Pixel(4, 4), 0xFFFF0000u);
    EXPECT_EQ(Pixel(12, 4), 0xFF0000FFu);
}

TEST_F(DeviceTest, ReleasingATexturePendingDrawingUsesIsSafe) {
    {
        // The test's only reference ends with this block, and SetTexture(nullptr) drops the
        // device's binding while the quad that samples the texture may still be pending. The blue
        // pixel afterwards shows the quad was still drawn from it.
        auto texture = MakeTexture(1, 1, {0xFF0000FF});
        ASSERT_EQ(dev_->SetTexture(0, texture.Get()), D3D_OK);
        Quad(0, 0, 8, 8, 0xFFFFFFFF);
        ASSERT_EQ(dev_->SetTexture(0, nullptr), D3D_OK);
    }
    EXPECT_EQ(Pixel(4, 4), 0xFF0000FFu);
}

TEST_F(DeviceTest, ManyDrawsAcrossBandsKeepTheirOrder) {
    // Overlapping quads over the whole target, alternating colours: the last one wins everywhere.
    for (int i = 0; i < 200; ++i) Quad(static_cast<float>(i % 7), 0, 64, 64, (i % 2) ? 0xFF0000FF : 0xFFFF0000);
    for (int y = 0; y < 64; ++y) ASSERT_EQ(Pixel(63, y), 0xFF0000FFu) << y;
}

TEST_F(DeviceTest, DrawingHandedToTheWorkersKeepsItsOrderAndWaitsForLocks) {
    // Enough triangles that earlier ones are drawn on the worker threads while later ones
    // are recorded; locking a texture they use waits for them.
    auto texture = MakeTexture(1, 1, {0xFF00FF00});
    ASSERT_EQ(dev_->SetTexture(0, texture.Get()), D3D_OK);
    // Quads alternate white and black over x from i % 5 to 32, modulated by the green texel. The
    // last, i = 5999, is white, so column 20 ends green. The later lock must wait for all 6000
    // before writing red.
    for (int i = 0; i < 6000; ++i) Quad(static_cast<float>(i % 5), 0, 32, 64, (i % 2) ? 0xFFFFFFFF : 0xFF000000);
    ComPtr<IDirect3DQuery9> query;
    ASSERT_EQ(dev_->CreateQuery(D3DQUERYTYPE_EVENT, query.ReleaseAndGetAddressOf()), D3D_OK);
    ASSERT_EQ(query->Issue(D3DISSUE_END), D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    const uint32_t red = 0xFFFF0000;
    std::memcpy(locked.pBits, &red, 4);
    ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
    EXPECT_EQ(query->GetData(nullptr, 0, 0), S_OK) << "the lock finished everything before the marker";
    // Drawn after the unlock, so columns 32-63 take the red texel while the columns below keep the
    // green drawn earlier.
    Quad(32, 0, 64, 64, 0xFFFFFFFF);
    for (int y = 0; y < 64; y += 7) {
        EXPECT_EQ(Pixel(20, y), 0xFF00FF00u) << y;
        EXPECT_EQ(Pixel(40, y), red) << y;
    }
}

TEST_F(DeviceTest, RotatedQuadsInOneDrawBlendAsWhenDrawnOneByOne) {
    // Blended, filtered quads at random angles, overlapping across bands: most are set up as
    // two triangles, by whichever band's thread reaches them first. In one draw they must
    // come out exactly as when each is drawn and finished on its own.
    Create(256, 256, D3DFMT_A8R8G8B8, false);
    auto texture = MakeTexture(4, 4, {0x80FF0000, 0xFF00FF00, 0x400000FF, 0xFFFFFFFF, 0xC0808080, 0x20FF00FF,
                                      0xFF00FFFF, 0x90FFFF00, 0xFF102030, 0x60405060, 0xFF708090, 0x10A0B0C0,
                                      0xFFD0E0F0, 0x70112233, 0xFF445566, 0xB0778899});
    ASSERT_EQ(dev_->SetTexture(0, texture.Get()), D3D_OK);
    Sampler(D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    Sampler(D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    State(D3DRS_ALPHABLENDENABLE, TRUE);
    State(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    State(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // A fixed seed gives the same 1500 quads in both passes.
    std::mt19937 random(5);
    const auto uniform = [&](float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); };
    std::vector<Vertex> quads;
    std::vector<uint16_t> indices;
    for (int i = 0; i < 1500; ++i) {
        const float x = uniform(-10, 266), y = uniform(-10, 266), half = uniform(2, 30), angle = uniform(0, 6.3f);
        const float c = std::cos(angle) * half, s = std::sin(angle) * half;
        // Setting 0x20000000 gives every quad's colour an alpha of at least 0x20.
        const uint32_t colour = static_cast<uint32_t>(random()) | 0x20000000u;
        // 1500 quads of 4 vertices make 6000, within the range of the 16-bit indices.
        const uint16_t base = static_cast<uint16_t>(quads.size());
        quads.push_back(At(x - c + s, y - s - c, colour, 0, 0));
        quads.push_back(At(x + c + s, y + s - c, colour, 1, 0));
        quads.push_back(At(x + c - s, y + s + c, colour, 1, 1));
        quads.push_back(At(x - c - s, y - s + c, colour, 0, 1));
        // 0, 1, 2 and 0, 2, 3 split each quad into two triangles that share the diagonal 0-2.
        for (int k : {0, 1, 2, 0, 2, 3}) indices.push_back(static_cast<uint16_t>(base + k));
    }
    ClearTo(0xFF204060);
    ASSERT_EQ(Draw(quads, indices), D3D_OK);
    const std::vector<uint32_t> together = Pixels();
    ClearTo(0xFF204060);
    // Each quad is its own draw followed by Present, so it is finished before the next begins.
    // Every pixel must then equal the single-draw result exactly.
    for (auto corner = quads.begin(); corner != quads.end(); corner += 4) {
        ASSERT_EQ(Draw({corner, corner + 4}, {0, 1, 2, 0, 2, 3}), D3D_OK);
        ASSERT_EQ(dev_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    }
    const std::vector<uint32_t> oneByOne = Pixels();
    for (size_t i = 0; i < together.size(); ++i) ASSERT_EQ(together[i], oneByOne[i]) << "pixel " << i;
}

TEST_F(DeviceTest, LostDeviceReportsUntilResetThenStartsFromDefaults) {
    // The cull mode is changed first, so Reset can be seen returning it to its default.
    State(D3DRS_CULLMODE, D3DCULL_NONE);
    EXPECT_EQ(dev_->TestCooperativeLevel(), D3D_OK);
    // After the loss, the first check reports D3DERR_DEVICELOST and later ones
    // D3DERR_DEVICENOTRESET. Present fails, and drawing leaves the target untouched.
    D3D9Test_LoseDevice(dev_.Get());
    EXPECT_EQ(dev_->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(dev_->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(dev_->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    Quad(0, 0, 64, 64, 0xFFFFFFFF);  // ignored while lost
    EXPECT_EQ(Pixel(5, 5), 0u);

    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = 32;
    pp.BackBufferHeight = 16;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.Windowed = TRUE;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    // Reset with a 32 by 16 back buffer brings the device back. Render states return to their
    // defaults (cull CCW, lighting on), and the back buffer takes the new size.
    ASSERT_EQ(dev_->Reset(&pp), D3D_OK);
    EXPECT_EQ(dev_->TestCooperativeLevel(), D3D_OK);
    EXPECT_EQ(dev_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    DWORD cull = 0, lighting = 0;
    ASSERT_EQ(dev_->GetRenderState(D3DRS_CULLMODE, &cull), D3D_OK);
    ASSERT_EQ(dev_->GetRenderState(D3DRS_LIGHTING, &lighting), D3D_OK);
    EXPECT_EQ(cull, DWORD{D3DCULL_CCW});
    EXPECT_EQ(lighting, DWORD{TRUE});
    ComPtr<IDirect3DSurface9> back;
    ASSERT_EQ(dev_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, back.ReleaseAndGetAddressOf()), D3D_OK);
    D3DSURFACE_DESC desc;
    ASSERT_EQ(back->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Width, 32u);
    EXPECT_EQ(desc.Height, 16u);
}

TEST_F(DeviceTest, CreateDeviceFailsWhenTold) {
    // The next CreateDevice fails with D3DERR_NOTAVAILABLE, and the call after it succeeds.
    D3D9Test_FailCreateDevice(1);
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = 8;
    pp.BackBufferHeight = 8;
    pp.Windowed = TRUE;
    ComPtr<IDirect3DDevice9> device;
    EXPECT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &pp, device.ReleaseAndGetAddressOf()), D3DERR_NOTAVAILABLE);
    // pp has no BackBufferFormat, and the successful call writes the desktop's format back into
    // it.
    EXPECT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &pp, device.ReleaseAndGetAddressOf()), D3D_OK);
    EXPECT_EQ(pp.BackBufferFormat, D3DFMT_X8R8G8B8) << "windowed with no format takes the desktop's";
}

TEST_F(DeviceTest, EventQueryIsReachedOnceTheDrawingIsDone) {
    ComPtr<IDirect3DQuery9> query;
    ASSERT_EQ(dev_->CreateQuery(D3DQUERYTYPE_EVENT, query.ReleaseAndGetAddressOf()), D3D_OK);
    Quad(0, 0, 8, 8, 0xFFFFFFFF);
    ASSERT_EQ(query->Issue(D3DISSUE_END), D3D_OK);
    // Without the flush flag, the marker stays unreached while the quad is pending.
    // D3DGETDATA_FLUSH makes the device finish, and afterwards the query stays reached.
    EXPECT_EQ(query->GetData(nullptr, 0, 0), S_FALSE);
    EXPECT_EQ(query->GetData(nullptr, 0, D3DGETDATA_FLUSH), S_OK);
    EXPECT_EQ(query->GetData(nullptr, 0, 0), S_OK);
}

TEST(DevicePresent, CopiesTheBackBufferIntoTheWindowSurface) {
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    // Taller than a band of the copy: each row its own colour.
    constexpr int kRows = 70;
    SDL_Window* window = SDL_CreateWindow("present", 0, 0, 40, kRows, 0);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    {
        // The Direct3D object and the device live in this inner block, so both are released before
        // the window is destroyed and SDL is shut down.
        ComPtr<IDirect3D9> d3d(Direct3DCreate9(D3D_SDK_VERSION));
        D3DDISPLAYMODE mode;
        ASSERT_EQ(d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode), D3D_OK);
        // Width and height are left zero, so CreateDevice takes the window's 40 by 70 and writes
        // them back into pp.
        D3DPRESENT_PARAMETERS pp{};
        pp.BackBufferFormat = mode.Format;
        pp.Windowed = TRUE;
        pp.hDeviceWindow = window;
        ComPtr<IDirect3DDevice9> device;
        ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, 0, &pp, device.ReleaseAndGetAddressOf()), D3D_OK);
        EXPECT_EQ(pp.BackBufferWidth, 40u) << "the window's size";
        EXPECT_EQ(pp.BackBufferHeight, static_cast<UINT>(kRows));
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF336699, 1.0f, 0), D3D_OK);
        for (LONG y = 1; y < kRows; ++y) {
            const RECT row{0, y, 40, y + 1};
            // Row y is cleared to y * 0x030201, which gives red 3y, green 2y, blue y. For y = 69
            // that is 207, 138, 69, each within a byte. Row 0 keeps the first clear, 0x336699.
            ASSERT_EQ(device->Clear(1, &row, D3DCLEAR_TARGET, 0xFF000000u | static_cast<D3DCOLOR>(y) * 0x030201u, 1.0f, 0),
                      D3D_OK);
        }
        ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        SDL_Surface* screen = SDL_GetWindowSurface(window);
        ASSERT_NE(screen, nullptr);
        for (int y = 0; y < kRows; ++y) {
            Uint32 pixel;
            // Column 20 is read at 4 bytes a pixel, and SDL_GetRGB decodes it through the window
            // surface's own format.
            std::memcpy(&pixel, static_cast<uint8_t*>(screen->pixels) + y * screen->pitch + 20 * 4, 4);
            Uint8 r, g, b;
            SDL_GetRGB(pixel, screen->format, &r, &g, &b);
            EXPECT_EQ(r, y == 0 ? 0x33 : 3 * y) << "row " << y;
            EXPECT_EQ(g, y == 0 ? 0x66 : 2 * y) << "row " << y;
            EXPECT_EQ(b, y == 0 ? 0x99 : y) << "row " << y;
        }
    }
    SDL_DestroyWindow(window);
    SDL_Quit();
}

TEST_F(DeviceTest, SaveSurfaceWritesABottomUpBmpOfTheRectangle) {
    ClearTo(0xFF000000);
    const RECT top{0, 0, 64, 1};
    // Only row 0 becomes 0x80112233; the rows below stay 0xFF000000.
    ASSERT_EQ(dev_->Clear(1, &top, D3DCLEAR_TARGET, 0x80112233, 1.0f, 0), D3D_OK);
    ComPtr<IDirect3DSurface9> back;
    ASSERT_EQ(dev_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, back.ReleaseAndGetAddressOf()), D3D_OK);
    ComPtr<ID3DXBuffer> bmp;
    // The rectangle covers x 4..6 and rows 0..1. That is 3 by 2 pixels at 4 bytes each, so 24
    // bytes follow a 54-byte header.
    const RECT rect{4, 0, 7, 2};
    ASSERT_EQ(D3DXSaveSurfaceToFileInMemory(bmp.ReleaseAndGetAddressOf(), D3DXIFF_BMP, back.Get(), nullptr, &rect), D3D_OK);
    ASSERT_EQ(bmp->GetBufferSize(), 54u + 3 * 2 * 4);
    const uint8_t* p = static_cast<const uint8_t*>(bmp->GetBufferPointer());
    uint32_t u32;
    EXPECT_EQ(std::memcmp(p, "BM", 2), 0);
    // Header fields at their BMP offsets: file size at 2 (78), pixel data offset at 10, width at
    // 18, height at 22, and bits per pixel at 28.
    std::memcpy(&u32, p + 2, 4);
    EXPECT_EQ(u32, 54u + 24);
    std::memcpy(&u32, p + 10, 4);
    EXPECT_EQ(u32, 54u);
    std::memcpy(&u32, p + 18, 4);
    EXPECT_EQ(u32, 3u);
    std::memcpy(&u32, p + 22, 4);
    EXPECT_EQ(u32, 2u);
    EXPECT_EQ(Word(p + 28), 32);
    // Rows run bottom-up, 12 bytes each, in blue, green, red, alpha order. The black row 1 comes
    // first, and row 0 follows with 0x80112233 as 33 22 11 80.
    const uint8_t bottomRow[4] = {0, 0, 0, 0xFF}, topRow[4] = {0x33, 0x22, 0x11, 0x80};
    EXPECT_EQ(std::memcmp(p + 54, bottomRow, 4), 0);
    EXPECT_EQ(std::memcmp(p + 54 + 12, topRow, 4), 0);
}

TEST_F(DeviceTest, RenderToSurfaceDrawsIntoTheTextureAndRestoresTheBackBuffer) {
    ComPtr<IDirect3DTexture9> target;
    ASSERT_EQ(D3DXCreateTexture(dev_.Get(), 16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                target.ReleaseAndGetAddressOf()),
              D3D_OK);
    ComPtr<ID3DXRenderToSurface> rts;
    ASSERT_EQ(D3DXCreateRenderToSurface(dev_.Get(), 16, 16, D3DFMT_A8R8G8B8, TRUE, D3DFMT_D16, rts.ReleaseAndGetAddressOf()),
              D3D_OK);
    ComPtr<IDirect3DSurface9> surface;
    ASSERT_EQ(target->GetSurfaceLevel(0, surface.ReleaseAndGetAddressOf()), D3D_OK);
    ASSERT_EQ(dev_->EndScene(), D3D_OK);
    ASSERT_EQ(rts->BeginScene(surface.Get(), nullptr), D3D_OK);
    const D3DMATRIX projection = EngineProjection(16, 16);
    ASSERT_EQ(dev_->SetTransform(D3DTS_PROJECTION, &projection), D3D_OK);
    ASSERT_EQ(dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 1.0f, 0), D3D_OK);
    // A red quad from (-8, -8) to (0, 0) at z 200 under EngineProjection(16, 16). It covers texel
    // (3, 3) but not (12, 12), which keeps the blue clear.
    ASSERT_EQ(Draw({{-8, -8, 200, 0xFFFF0000, 0, 0}, {0, -8, 200, 0xFFFF0000, 0, 0}, {0, 0, 200, 0xFFFF0000, 0, 0},
                    {-8, 0, 200, 0xFFFF0000, 0, 0}},
                   {0, 1, 2, 0, 2, 3}),
              D3D_OK);
    // Ending the render-to-surface scene leaves its drawing in the texture and puts the device's
    // earlier target back.
    ASSERT_EQ(rts->EndScene(D3DX_FILTER_NONE), D3D_OK);

    D3DLOCKED_RECT locked;
    ASSERT_EQ(target->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    const auto texel = [&](int x, int y) {
        uint32_t v;
        std::memcpy(&v, static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
        return v;
    };
    EXPECT_EQ(texel(3, 3), 0xFFFF0000u);
    EXPECT_EQ(texel(12, 12), 0xFF0000FFu);
    target->UnlockRect(0);

    ComPtr<IDirect3DSurface9> current, back;
    // After EndScene, the render target is the back buffer again, with its 64-wide viewport, and
    // the back buffer holds none of the red quad.
    ASSERT_EQ(dev_->GetRenderTarget(0, current.ReleaseAndGetAddressOf()), D3D_OK);
    ASSERT_EQ(dev_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, back.ReleaseAndGetAddressOf()), D3D_OK);
    EXPECT_EQ(current.Get(), back.Get());
    D3DVIEWPORT9 viewport;
    ASSERT_EQ(dev_->GetViewport(&viewport), D3D_OK);
    EXPECT_EQ(viewport.Width, 64u);
    EXPECT_EQ(Pixel(3, 3), 0u) << "the back buffer was not drawn on";
}

// Each code the back end reports maps to its own name; a code with no name gives "Unknown error".
TEST(DirectXErrorNames, NameTheCodesTheBackEndReports) {
    EXPECT_STREQ(DXGetErrorString(E_OUTOFMEMORY), "E_OUTOFMEMORY");
    EXPECT_STREQ(DXGetErrorString(D3DERR_OUTOFVIDEOMEMORY), "D3DERR_OUTOFVIDEOMEMORY");
    EXPECT_STREQ(DXGetErrorString(D3DERR_NOTAVAILABLE), "D3DERR_NOTAVAILABLE");
    EXPECT_STREQ(DXGetErrorString(D3DERR_INVALIDDEVICE), "D3DERR_INVALIDDEVICE");
    EXPECT_STREQ(DXGetErrorString(D3DERR_INVALIDCALL), "D3DERR_INVALIDCALL");
    EXPECT_STREQ(DXGetErrorString(D3DXERR_INVALIDDATA), "D3DXERR_INVALIDDATA");
    EXPECT_STREQ(DXGetErrorString(0x12345), "Unknown error");
}

}  // namespace
