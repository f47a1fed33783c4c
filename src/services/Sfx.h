// Every sound of the game, synthesised at start into 16-bit mono 44100 Hz streams and played through a
// fixed pool of players with per-event volume, minimum interval, voice cap and pitch variation.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/audio/AudioMixer.h"
#include "engine/core/Object.h"
#include "engine/core/Random.h"

class Sfx : public engine::Object {
public:
    static constexpr int POOL_SIZE = 10;
    static constexpr std::array<const char*, 8> COIN_SOUNDS = {
        "Classic", "Soft", "Chime", "Pop", "Sparkle", "Marimba", "Soft Quick", "Soft Bright"};
    static constexpr std::array<const char*, 5> EVENTS = {"coin", "teleport", "cash", "jump", "buy"};
    // Per-event limits; an event missing from a table has no interval, no voice cap and 0 dB.
    static constexpr std::array<std::pair<const char*, double>, 2> MIN_INTERVAL = {
        {{"coin", 0.045}, {"buy", 0.05}}};
    static constexpr std::array<std::pair<const char*, int>, 1> MAX_VOICES = {{{"coin", 4}}};
    static constexpr std::array<std::pair<const char*, float>, 4> BASE_DB = {
        {{"coin", -7.0f}, {"buy", -4.0f}, {"cash", -3.0f}, {"jump", -10.0f}}};

    // A note of a tone sequence: frequency in Hz, duration in s.
    struct Note {
        double freq;
        double dur;
    };
    // One voice of a voice sound; freq_end and sweep describe an optional linear sweep.
    struct Voice {
        double freq;
        double t0;
        double amp;
        double decay;
        std::vector<std::pair<double, double>> partials;  // multiple, weight
        double freq_end = 0.0;
        double sweep = 0.0;
    };

    // silent: no display, nothing ever plays. open_device: false keeps the players on the clock only
    // (tests). Missing audio hardware leaves the service working and quiet.
    explicit Sfx(bool silent = false, bool open_device = true);
    ~Sfx() override;

    // "sound" setting: false starts nothing (stop_all still works).
    bool enabled = true;

    void play(std::string_view event, double pitch = 1.0, double pitch_jitter = 0.04);
    void stop_all();
    // Clamped into 0 .. 7.
    void set_coin_sound(int i);
    int coin_sound() const { return _coin_index; }
    bool silent() const { return _silent; }

    // The stream an event plays now (the selected coin sound for "coin"); empty for unknown events.
    const engine::SampleStream& stream(std::string_view event) const;
    const engine::SampleStream& coin_variant(int i) const;

    // Player state, for the options screen and tests.
    bool player_playing(int i) { return _mixer.is_playing(i); }
    const std::string& player_event(int i) const { return _pool_event[size_t(i)]; }
    double player_speed(int i) const { return _pool_speed[size_t(i)]; }
    float player_db(int i) const { return _pool_db[size_t(i)]; }
    engine::AudioMixer& mixer() { return _mixer; }
    void seed(uint64_t s) { _rng.seed(s); }

    static engine::SampleStream _tone(const std::vector<Note>& notes, double volume);
    static engine::SampleStream _synth(double length, const std::vector<Voice>& voices, double volume);
    static double min_interval(std::string_view event);
    static int max_voices(std::string_view event);  // 0 = no cap
    static float base_db(std::string_view event);

private:
    void _build();
    int _event_index(std::string_view event) const;

    bool _silent = false;
    engine::AudioMixer _mixer;
    std::array<std::shared_ptr<const engine::SampleStream>, EVENTS.size()> _streams;
    std::array<std::shared_ptr<const engine::SampleStream>, COIN_SOUNDS.size()> _coins;
    int _coin_index = 0;
    std::array<std::string, POOL_SIZE> _pool_event;
    std::array<double, POOL_SIZE> _pool_speed{};
    std::array<float, POOL_SIZE> _pool_db{};
    std::array<int64_t, EVENTS.size()> _last_start{};
    std::array<bool, EVENTS.size()> _started{};
    engine::Rng _rng;
};
