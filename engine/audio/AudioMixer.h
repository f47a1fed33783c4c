// Sound output: a fixed pool of players mixing in-memory 16-bit mono 44100 Hz sample streams into an SDL
// audio device. Without a device the players still run on the time source, silently.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace engine {

inline constexpr int AUDIO_RATE = 44100;

using SampleStream = std::vector<int16_t>;

// One voice as the mixing step sees it: a stream, a fractional read position in source samples, the
// source samples advanced per output frame, and a linear gain.
struct MixVoice {
    const int16_t* samples = nullptr;
    size_t count = 0;
    double pos = 0.0;
    double step = 1.0;
    float gain = 1.0f;
    bool active = false;
};

// Writes `frames` mono frames into out: the sum of every active voice, linearly interpolated at its
// position, clamped into [-1, 1]. Advances each voice; a voice whose position passes its last sample
// becomes inactive. Silence when no voice is active.
void mix_voices(std::span<MixVoice> voices, float* out, size_t frames);

// Advances the voices as mix_voices would over `frames` frames without producing samples.
void skip_voices(std::span<MixVoice> voices, double frames);

// dB to a linear amplitude factor (0 dB = 1).
float db_to_gain(float db);

class AudioMixer {
public:
    // `time_source` returns monotonic seconds; it drives the players while no device is open.
    explicit AudioMixer(int players, std::function<double()> time_source = {});
    ~AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    // Opens the default output device (float mono at 44100 Hz, SDL converting as needed). False, and
    // silent playback on the time source, when there is no audio device. Never throws.
    bool open_device();
    void close_device();
    bool has_device() const { return _device != 0; }

    int players() const { return int(_voices.size()); }
    // Starts player i from the beginning of `stream` (shared, so a stream outlives the players using it).
    // speed scales the pitch and the rate (1 = as recorded); non-positive or non-finite speeds play at 1.
    void start(int i, std::shared_ptr<const SampleStream> stream, float volume_db, double speed);
    void stop(int i);
    void stop_all();
    bool is_playing(int i);

    // The device's step, for tests and for an offline render: mixes `frames` frames of all players.
    void render(float* out, size_t frames);

private:
    static void _callback(void* self, uint8_t* stream, int len);
    // Without a device, moves the players forward by the time elapsed since the last call.
    void _catch_up_locked();
    double _now() const;

    std::function<double()> _time;
    std::mutex _mutex;
    std::vector<MixVoice> _voices;
    std::vector<std::shared_ptr<const SampleStream>> _streams;
    uint32_t _device = 0;
    bool _sdl_audio_inited = false;
    double _last_time = 0.0;
};

}  // namespace engine
