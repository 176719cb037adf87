// Presenting a 1024x768 frame of the software device into the window: wall time and
// processor time (the whole process: the main thread and the workers it waits on) per
// Present, for a frame that changes every time and one that stays the same. Run it under
// an X display (SDL_VIDEODRIVER=x11) to measure the X path; with the dummy driver it
// measures the copy alone.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "platform/linux/window.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768, kFrames = 300, kRounds = 5;

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

ComPtr<IDirect3DDevice9> MakeDevice(SDL_Window* window) {
    ComPtr<IDirect3D9> d3d(Direct3DCreate9(D3D_SDK_VERSION));
    ComPtr<IDirect3DDevice9> device;
    if (!d3d) return device;
    D3DPRESENT_PARAMETERS params{};
    params.BackBufferWidth = kWidth;
    params.BackBufferHeight = kHeight;
    params.BackBufferFormat = D3DFMT_X8R8G8B8;
    params.BackBufferCount = 1;
    params.SwapEffect = D3DSWAPEFFECT_DISCARD;
    params.Windowed = 1;
    params.hDeviceWindow = window;
    d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &params,
                      device.ReleaseAndGetAddressOf());
    return device;
}

struct Figures {
    double wallMs, cpuMs;
};

// Times Present alone: the clear that makes the frame is outside the clocks.
Figures Round(IDirect3DDevice9* device, bool changing) {
    double wall = 0, cpu = 0;
    for (int frame = 0; frame < kFrames; ++frame) {
        const D3DCOLOR colour = changing ? 0xFF000000u | static_cast<D3DCOLOR>(frame & 255) << 16 | 0x4000u | static_cast<D3DCOLOR>(255 - (frame & 255)) : 0xFF14283Cu;
        device->Clear(0, nullptr, D3DCLEAR_TARGET, colour, 1.0f, 0);
        SDL_PumpEvents();
        const double cpu0 = CpuSeconds();
        const auto wall0 = std::chrono::steady_clock::now();
        device->Present(nullptr, nullptr, nullptr, nullptr);
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
        cpu += CpuSeconds() - cpu0;
    }
    return {wall * 1000 / kFrames, cpu * 1000 / kFrames};
}

void Measure(IDirect3DDevice9* device, bool changing) {
    std::vector<Figures> rounds;
    for (int r = 0; r < kRounds; ++r) rounds.push_back(Round(device, changing));
    std::sort(rounds.begin(), rounds.end(), [](const Figures& a, const Figures& b) { return a.cpuMs < b.cpuMs; });
    const Figures& median = rounds[kRounds / 2];
    std::printf("%-9s present: %.3f ms wall, %.3f ms processor (median of %d rounds of %d)\n",
                changing ? "changing" : "unchanged", median.wallMs, median.cpuMs, kRounds, kFrames);
}

}  // namespace

int main() {
    WindowSettings settings;
    settings.title = "present bench";
    settings.width = kWidth;
    settings.height = kHeight;
    SDL_Window* window = CreateAppWindow(settings);
    if (!window) {
        std::fprintf(stderr, "no window: %s\n", LastWindowError().reason.c_str());
        return 1;
    }
    std::printf("video driver: %s\n", SDL_GetCurrentVideoDriver());
    {
        const ComPtr<IDirect3DDevice9> device = MakeDevice(window);
        if (!device) {
            std::fprintf(stderr, "no device\n");
            return 1;
        }
        Measure(device.Get(), true);
        Measure(device.Get(), false);
    }
    CloseAppWindow();
    return 0;
}
