/*
 * Mixes a fixed pool of voices into one mono float buffer. With a device open, SDL's audio thread
 * enters through _callback, which calls render and then mix_voices, and that is what moves the
 * voices forward. With none, _catch_up_locked moves them by elapsed time whenever start,
 * is_playing or open_device is called. The voice and the stream at the same index belong together,
 * and _mutex guards both along with the clock.
 */
#include "engine/audio/AudioMixer.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "engine/core/Log.h"

namespace engine {

namespace {

// Position 2.25 between samples 100 and 200 reads as 125, then is scaled by 1/32768. The caller
// must ensure pos is below count; the neighbour after the last sample counts as 0.
inline float sample_at(const MixVoice& v, double pos) {
    size_t i = size_t(pos);
    double frac = pos - double(i);
    float a = float(v.samples[i]);
    float b = i + 1 < v.count ? float(v.samples[i + 1]) : 0.0f;
    return (a + (b - a) * float(frac)) * (1.0f / 32768.0f);
}

}  // namespace

float db_to_gain(float db) {
    // Negative infinity is silence; positive infinity and NaN fall back to unchanged volume,
    // because a comparison with NaN is false.
    if (!std::isfinite(db)) return db < 0 ? 0.0f : 1.0f;
    return std::pow(10.0f, db / 20.0f);
}

void mix_voices(std::span<MixVoice> voices, float* out, size_t frames) {
    std::fill(out, out + frames, 0.0f);
    for (MixVoice& v : voices) {
        if (!v.active) continue;
        if (!v.samples || v.count == 0) {
            v.active = false;
            continue;
        }
        for (size_t f = 0; f < frames; ++f) {
            // Checked before each read, since a step above 1 can jump past the end in the middle
            // of a buffer.
            if (v.pos >= double(v.count)) {
                v.active = false;
                break;
            }
            out[f] += sample_at(v, v.pos) * v.gain;
            v.pos += v.step;
        }
        // A voice that ends exactly with the buffer is retired now, not at the start of the next
        // call.
        if (v.pos >= double(v.count)) v.active = false;
    }
    // Clamping waits until all voices are summed, so 0.8 + 0.7 - 0.6 comes out as 0.9 instead of
    // being cut at 1 on the way.
    for (size_t f = 0; f < frames; ++f) out[f] = std::clamp(out[f], -1.0f, 1.0f);
}

void skip_voices(std::span<MixVoice> voices, double frames) {
    // Written as a negation so that NaN is turned away together with zero and negative counts.
    if (!(frames > 0)) return;
    for (MixVoice& v : voices) {
        if (!v.active) continue;
        v.pos += v.step * frames;
        if (!v.samples || v.pos >= double(v.count)) v.active = false;
    }
}

AudioMixer::AudioMixer(int players, std::function<double()> time_source)
    : _time(std::move(time_source)),
      _voices(size_t(std::max(players, 0))),
      _streams(size_t(std::max(players, 0))) {
    _last_time = _now();
}

AudioMixer::~AudioMixer() {
    close_device();
}

double AudioMixer::_now() const {
    if (_time) return _time();
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

bool AudioMixer::open_device() {
    if (_device) return true;
    // The subsystem is started only if it isn't running yet, and the flag records that, so this
    // mixer later shuts down only what it started itself.
    if (SDL_WasInit(SDL_INIT_AUDIO) == 0) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            engine::log("audio", "no audio: %s", SDL_GetError());
            return false;
        }
        _sdl_audio_inited = true;
    }
    SDL_AudioSpec want{};
    want.freq = AUDIO_RATE;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = &AudioMixer::_callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // Allowing no changes (the last 0) makes SDL convert to the hardware's format, so the callback
    // can rely on mono floats.
    SDL_AudioDeviceID dev = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (dev == 0) {
        engine::log("audio", "no audio device: %s", SDL_GetError());
        if (_sdl_audio_inited) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            _sdl_audio_inited = false;
        }
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // Must run while _device is still 0, or the silent time up to now would be dropped. SDL
        // opens the device paused, so no callback moves the voices before the unpause below.
        _catch_up_locked();
        _device = dev;
    }
    SDL_PauseAudioDevice(dev, 0);
    engine::log("audio", "device open rate=%d", have.freq);
    return true;
}

void AudioMixer::close_device() {
    if (_device) {
        // Closing waits for a running callback, so no lock is held here.
        SDL_CloseAudioDevice(_device);
        std::lock_guard<std::mutex> lock(_mutex);
        _device = 0;
        // Restarts the silent clock here; otherwise the time the device has already played would
        // be skipped a second time.
        _last_time = _now();
    }
    if (_sdl_audio_inited) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        _sdl_audio_inited = false;
    }
}

// The caller holds _mutex. The clock is moved on even with a device open, though the voices are
// then left to the callback.
void AudioMixer::_catch_up_locked() {
    double now = _now();
    double dt = now - _last_time;
    _last_time = now;
    if (_device) return;
    skip_voices(_voices, dt * AUDIO_RATE);
}

void AudioMixer::start(int i, std::shared_ptr<const SampleStream> stream, float volume_db, double speed) {
    if (i < 0 || i >= players()) return;
    if (!(speed > 0) || !std::isfinite(speed)) speed = 1.0;
    std::shared_ptr<const SampleStream> old;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _catch_up_locked();
        // The voice holds a bare pointer into the stream, so stream and voice are swapped under
        // one lock and the old samples stay alive until no voice refers to them.
        old = std::move(_streams[size_t(i)]);
        _streams[size_t(i)] = std::move(stream);
        MixVoice& v = _voices[size_t(i)];
        const SampleStream* s = _streams[size_t(i)].get();
        v.samples = s ? s->data() : nullptr;
        v.count = s ? s->size() : 0;
        v.pos = 0.0;
        v.step = speed;
        v.gain = db_to_gain(volume_db);
        v.active = v.count > 0;
    }
    // `old` is released here, outside the lock, so the device thread never waits on a free.
}

void AudioMixer::stop(int i) {
    if (i < 0 || i >= players()) return;
    std::lock_guard<std::mutex> lock(_mutex);
    _voices[size_t(i)].active = false;
}

void AudioMixer::stop_all() {
    std::lock_guard<std::mutex> lock(_mutex);
    for (MixVoice& v : _voices) v.active = false;
}

bool AudioMixer::is_playing(int i) {
    if (i < 0 || i >= players()) return false;
    std::lock_guard<std::mutex> lock(_mutex);
    // Without a device nothing else moves the voices, so a finished sound would go on being
    // reported as playing.
    _catch_up_locked();
    return _voices[size_t(i)].active;
}

void AudioMixer::render(float* out, size_t frames) {
    std::lock_guard<std::mutex> lock(_mutex);
    mix_voices(_voices, out, frames);
}

void AudioMixer::_callback(void* self, uint8_t* stream, int len) {
    auto* m = static_cast<AudioMixer*>(self);
    // SDL gives the length in bytes: 2048 bytes are 512 mono float frames.
    size_t frames = size_t(std::max(len, 0)) / sizeof(float);
    m->render(reinterpret_cast<float*>(stream), frames);
}

}  // namespace engine
