/*
 * Renders each sound into a sample buffer once, at construction, and later only starts those
 * buffers on a fixed set of mixer players. One synthesiser lays decaying notes end to end, the
 * other mixes voices that may overlap. The buffers sit in arrays ordered like the event and coin
 * sound names, and the "coin" event's slot points at the chosen variant. A play request passes the
 * enabled, interval and voice cap tests before it gets a player. The pool arrays remember what
 * each player last started, while the mixer knows whether it is still playing.
 */
#include "Sfx.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/Clock.h"
#include "engine/core/Log.h"

namespace {

constexpr double RATE = engine::AUDIO_RATE;
constexpr double TWO_PI = 2.0 * std::numbers::pi;

// NaN is the one value unequal to itself; it becomes silence here because clamping would let it
// through to the integer cast. The range is symmetric, -32767 to 32767, and 0.5 gives 16383.
int16_t to_pcm(double x) {
    if (!(x == x)) x = 0.0;
    x = std::clamp(x, -1.0, 1.0);
    return int16_t(x * 32767.0);  // the cast cuts toward zero
}

// Cuts to whole samples: 0.055 s at 44100 Hz is 2425.5, so 2425. Zero, negative and NaN durations
// give 0.
size_t sample_count(double seconds) {
    return seconds > 0 ? size_t(seconds * RATE) : 0;
}

const engine::SampleStream& empty_stream() {
    static const engine::SampleStream e;
    return e;
}

}  // namespace

engine::SampleStream Sfx::_tone(const std::vector<Note>& notes, double volume) {
    engine::SampleStream out;
    size_t total = 0;
    for (const Note& n : notes) total += sample_count(n.dur);
    out.reserve(total);
    for (const Note& n : notes) {
        size_t count = sample_count(n.dur);
        for (size_t i = 0; i < count; ++i) {
            double t = double(i) / RATE;
            // A 3 ms rise avoids a click at the note's start. The decay is scaled by the note's
            // own length, so a note of any duration ends near e^-6, about 0.25 % of its level.
            double env = std::min(1.0, t / 0.003) * std::exp(-t * 6.0 / n.dur);
            double ph = TWO_PI * n.freq * t;
            // The three harmonics add up to at most 1.5, which the 0.66 below brings to 0.99, so a
            // volume up to 1 stays inside the range.
            double s = std::sin(ph) + 0.35 * std::sin(2.0 * ph) + 0.15 * std::sin(3.0 * ph);
            out.push_back(to_pcm(s * env * volume * 0.66));
        }
    }
    return out;
}

// Voices are summed in a float buffer and converted once at the end, so overlapping ones are not
// clipped or rounded separately. A voice that starts beyond the length adds nothing.
engine::SampleStream Sfx::_synth(double length, const std::vector<Voice>& voices, double volume) {
    size_t n = sample_count(length);
    std::vector<float> buf(n, 0.0f);
    for (const Voice& v : voices) {
        size_t i0 = sample_count(v.t0);
        double f0 = v.freq;
        double f1 = v.sweep > 0 ? v.freq_end : f0;
        double phase = 0.0;
        for (size_t i = i0; i < n; ++i) {
            double t = double(i - i0) / RATE;
            // The pitch moves linearly during the sweep and then holds: 650 to 1400 Hz over 0.045
            // s passes 1025 Hz at 0.0225 s.
            double f = v.sweep > 0 ? f0 + (f1 - f0) * std::clamp(t / v.sweep, 0.0, 1.0) : f0;
            // Phase is accumulated sample by sample, so a changing frequency bends the wave
            // without jumps.
            phase += TWO_PI * f / RATE;
            double s = 0.0;
            for (auto [mult, weight] : v.partials) s += std::sin(phase * mult) * weight;
            // Unlike in _tone(), the decay is a rate per second: with 32 the level falls by a
            // factor of e about every 31 ms.
            buf[i] += float(s * v.amp * std::min(1.0, t / 0.003) * std::exp(-t * v.decay));
        }
    }
    engine::SampleStream out(n);
    for (size_t i = 0; i < n; ++i) {
        // Fades the last 441 samples, 10 ms, so that voices still sounding at the cut do not
        // click.
        double fade = std::min(1.0, double(n - i) / 441.0);
        out[i] = to_pcm(double(buf[i]) * volume * 0.66 * fade);
    }
    return out;
}

namespace {

// Linear search by text. The fallback takes the table's value type, and the first match wins.
template <class Table>
auto lookup(const Table& table, std::string_view event, decltype(table[0].second) none) {
    for (const auto& [name, value] : table)
        if (event == name) return value;
    return none;
}

}  // namespace

double Sfx::min_interval(std::string_view event) {
    return lookup(MIN_INTERVAL, event, 0.0);
}

int Sfx::max_voices(std::string_view event) {
    return lookup(MAX_VOICES, event, 0);
}

float Sfx::base_db(std::string_view event) {
    return lookup(BASE_DB, event, 0.0f);
}

Sfx::Sfx(bool silent, bool open_device)
    : _silent(silent), _mixer(POOL_SIZE, [] { return engine::clock().now(); }) {
    _rng.seed(uint64_t(engine::clock().unix_time() * 1000.0));
    _build();
    // A device that fails to open is only logged and does not set _silent, so play() still goes
    // through its limits and players.
    if (!_silent && open_device && !_mixer.open_device())
        engine::log("sfx", "no audio output, sounds are off");
}

Sfx::~Sfx() {
    _release_life();
    _mixer.close_device();
}

// _coins follows the order of COIN_SOUNDS and _streams that of EVENTS. A name added to either
// needs a buffer at the same index, because the lookups dereference the pointer without a test.
void Sfx::_build() {
    auto share = [](engine::SampleStream s) {
        return std::make_shared<const engine::SampleStream>(std::move(s));
    };
    using P = std::vector<std::pair<double, double>>;
    _coins[0] = share(_tone({{1318.5, 0.055}, {1975.5, 0.22}}, 0.5));
    _coins[1] = share(_synth(
        0.26, {{1046.5, 0.0, 0.9, 32, P{{1, 1.0}, {2, 0.12}}}, {1568, 0.045, 0.8, 17, P{{1, 1.0}, {2, 0.1}}}},
        0.5));
    _coins[2] = share(_synth(0.38,
                             {{1760, 0.0, 1.0, 11, P{{1, 1.0}, {2.76, 0.3}, {5.4, 0.1}}},
                              {2637, 0.02, 0.35, 14, P{{1, 1.0}, {2.76, 0.2}}}},
                             0.42));
    _coins[3] = share(_synth(
        0.16, {{650, 0.0, 1.0, 38, P{{1, 1.0}, {2, 0.08}}, 1400, 0.045}, {2093, 0.04, 0.3, 30, P{{1, 1.0}}}},
        0.55));
    _coins[4] = share(_synth(0.26,
                             {{2093, 0.0, 0.7, 40, P{{1, 1.0}, {3, 0.08}}},
                              {2637, 0.03, 0.6, 34, P{{1, 1.0}, {3, 0.06}}},
                              {3136, 0.06, 0.55, 20, P{{1, 1.0}}}},
                             0.36));
    _coins[5] = share(_synth(0.22,
                             {{784, 0.0, 1.0, 28, P{{1, 1.0}, {4, 0.25}, {10, 0.05}}},
                              {1174.7, 0.05, 0.7, 24, P{{1, 1.0}, {4, 0.2}}}},
                             0.6));
    _coins[6] = share(_synth(
        0.19, {{1046.5, 0.0, 0.9, 60, P{{1, 1.0}, {2, 0.12}}}, {1568, 0.04, 0.85, 27, P{{1, 1.0}, {2, 0.1}}}},
        0.52));
    _coins[7] = share(_synth(
        0.19,
        {{1318.5, 0.0, 0.9, 60, P{{1, 1.0}, {2, 0.1}}}, {1975.5, 0.04, 0.85, 27, P{{1, 1.0}, {2, 0.08}}}},
        0.5));
    _streams[0] = _coins[0];
    _streams[1] = share(
        _tone({{392, 0.03}, {523.3, 0.03}, {659.3, 0.03}, {880, 0.03}, {1174.7, 0.03}, {1568, 0.18}}, 0.4));
    _streams[2] = share(_tone({{784, 0.05}, {988, 0.05}, {1175, 0.05}, {1568, 0.08}, {2093, 0.28}}, 0.45));
    _streams[3] = share(_tone({{440, 0.03}, {587.3, 0.03}, {784, 0.09}}, 0.25));
    _streams[4] = share(_tone({{523.3, 0.07}, {659.3, 0.07}, {784, 0.07}, {1046.5, 0.3}}, 0.45));
}

int Sfx::_event_index(std::string_view event) const {
    for (size_t i = 0; i < EVENTS.size(); ++i)
        if (event == EVENTS[i]) return int(i);
    return -1;
}

const engine::SampleStream& Sfx::stream(std::string_view event) const {
    int e = _event_index(event);
    return e < 0 ? empty_stream() : *_streams[size_t(e)];
}

const engine::SampleStream& Sfx::coin_variant(int i) const {
    if (i < 0 || i >= int(_coins.size())) return empty_stream();
    return *_coins[size_t(i)];
}

void Sfx::set_coin_sound(int i) {
    _coin_index = std::clamp(i, 0, int(COIN_SOUNDS.size()) - 1);
    // Only the shared pointer in the "coin" slot changes; nothing is synthesised again.
    _streams[0] = _coins[size_t(_coin_index)];
}

void Sfx::play(std::string_view event, double pitch, double pitch_jitter) {
    if (_silent || !enabled) return;
    int e = _event_index(event);
    if (e < 0) return;
    int64_t now = engine::clock().ticks_msec();
    int64_t gap = int64_t(min_interval(event) * 1000.0);
    size_t ei = size_t(e);
    // _started tells "never played" from "played at tick 0". A refused call does not move the
    // time: after a coin at 0 ms, one at 30 ms is dropped and one at 50 ms passes the 45 ms gap.
    if (gap > 0 && _started[ei] && now - _last_start[ei] < gap) return;
    // Recorded before the voice test, so a call dropped by the cap still delays the next one.
    _last_start[ei] = now;
    _started[ei] = true;

    int same = 0;
    int free_player = -1;
    for (int i = 0; i < POOL_SIZE; ++i) {
        // _pool_event keeps its name after a sound ends, so only players the mixer reports as
        // playing count towards the cap.
        bool playing = _mixer.is_playing(i);
        if (playing && _pool_event[size_t(i)] == event) ++same;
        if (!playing && free_player < 0) free_player = i;
    }
    int cap = max_voices(event);
    if (cap > 0 && same >= cap) return;
    // With all ten players busy, one picked at random is taken over, so the new sound still
    // starts.
    if (free_player < 0) free_player = int(_rng.randi_range(0, POOL_SIZE - 1));

    double jitter = std::isfinite(pitch_jitter) ? std::abs(pitch_jitter) : 0.0;
    double p = std::isfinite(pitch) ? pitch : 1.0;
    // The default jitter of 0.04 varies the speed between 0.96 and 1.04 times the pitch. The floor
    // of 0.1 turns a zero or negative pitch into slow forward playback.
    double speed = std::max(0.1, p * (1.0 + _rng.randf_range(-jitter, jitter)));
    size_t pi = size_t(free_player);
    _pool_event[pi] = std::string(event);
    _pool_speed[pi] = speed;
    _pool_db[pi] = base_db(event);
    _mixer.start(free_player, _streams[ei], _pool_db[pi], speed);
}

void Sfx::stop_all() {
    _mixer.stop_all();
}
