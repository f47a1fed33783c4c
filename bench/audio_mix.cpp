// The audio callback's cost: ten players mixed into one device buffer, and a burst of coin plays.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/audio/AudioMixer.h"
#include "engine/core/Clock.h"
#include "services/Sfx.h"

// Times three parts of the sound path separately: mixing ten voices into a 512-sample buffer,
// triggering two effects on a hand-driven clock, and constructing Sfx with its first flag on. The
// figures are only reported, with no target.
static void BM_MixTenVoices(benchmark::State& state) {
    engine::SampleStream s(44100);
    // A sawtooth from -10000 to 9999, within int16_t.
    for (size_t i = 0; i < s.size(); ++i) s[i] = int16_t((i * 37) % 20000 - 10000);
    std::vector<engine::MixVoice> voices(10);
    std::vector<float> out(512);
    for (auto _ : state) {
        for (size_t i = 0; i < voices.size(); ++i) {
            auto& v = voices[i];
            // Rearms a finished voice so ten stay active, at rates from 0.90 to 1.08.
            if (!v.active) v = {s.data(), s.size(), 0.0, 0.9 + 0.02 * double(i), 0.5f, true};
        }
        engine::mix_voices(voices, out.data(), out.size());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 512);
}
BENCHMARK(BM_MixTenVoices);

static void BM_SfxCoinBurst(benchmark::State& state) {
    engine::ManualClock clock;
    engine::set_clock(&clock);
    Sfx sfx(false, false);
    for (auto _ : state) {
        clock.advance(0.05);
        sfx.play("coin");
        sfx.play("cash");
    }
    // The clock is a local, so the global pointer must be cleared before it goes.
    engine::set_clock(nullptr);
}
BENCHMARK(BM_SfxCoinBurst);

static void BM_SynthesiseAllSounds(benchmark::State& state) {
    for (auto _ : state) {
        Sfx sfx(true, false);
        benchmark::DoNotOptimize(&sfx);
    }
}
BENCHMARK(BM_SynthesiseAllSounds);
BENCHMARK_MAIN();
