// One tray frame with its countdown, and one desktop pet panel composition.
#include <benchmark/benchmark.h>

#include "desktop_pet/desktop_pet_canvas.h"
#include "pet/pet_sprite.h"

using tandlet::pet::PetBehavior;
using tandlet::settings::PetSpecies;
using tandlet::settings::PixelTheme;

static void BM_TrayFrameWithCountdown(benchmark::State& state) {
    uint64_t n = 1;
    for (auto _ : state) {
        // n goes up by one per iteration, so the loop times successive walk frames instead of one
        // repeated input.
        auto frame = tandlet::pet::pet_rgba_frame(PetSpecies::Fox, PetBehavior::Walk, n++, "24:59",
                                                  PixelTheme::Tomato, false);
        benchmark::DoNotOptimize(frame.rgba.data());
    }
}
BENCHMARK(BM_TrayFrameWithCountdown);

static void BM_DesktopPetComposition(benchmark::State& state) {
    uint64_t n = 1;
    for (auto _ : state) {
        // The sprite gets no countdown text here because the canvas call below takes it. Both
        // calls are timed, so the figure includes drawing the sprite.
        auto frame = tandlet::pet::pet_rgba_frame(PetSpecies::Pupply, PetBehavior::Walk, n,
                                                  std::nullopt, PixelTheme::Tomato, true);
        auto canvas = tandlet::desktop_pet::compose_desktop_pet_canvas(
            frame, PetSpecies::Pupply, PetBehavior::Walk, n, "24:59", PixelTheme::Tomato, 80);
        benchmark::DoNotOptimize(canvas.data());
        // Raised only after both calls, so sprite and canvas share one n: 1 and 1, then 2 and 2.
        ++n;
    }
}
BENCHMARK(BM_DesktopPetComposition);

BENCHMARK_MAIN();
