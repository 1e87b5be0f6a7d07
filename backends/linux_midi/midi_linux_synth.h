#pragma once
// The built-in General MIDI synth: FluidSynth (libfluidsynth.so.3, opened with
// dlopen) with a Debian GM soundfont, rendered from an SDL audio callback.
// Whether it can play is decided from the files; the library is loaded
// behind that decision, after SDL's video has started.
// Notes arrive from the game thread; rendering happens only in the callback.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include <utility>

namespace qv::synth {

inline constexpr int kSampleRate = 44100;
inline constexpr int kBufferFrames = 512;
// Buffers of pure silence, with no voice left, after which the callback stops
// rendering until the next note.
inline constexpr int kSilentBuffersBeforeIdle = 2;
// Buffers the callback stays idle before the device is closed, so that a
// waiting game has no audio thread waking for it: about a second, so that
// the notes of one throw keep one device.
inline constexpr int kIdleBuffersBeforeClose = 86;

// Gain that brings a single full-velocity blip of the default piano to a peak
// near -12 dBFS (measured with TimGM6mb: -12.2 to -14.0 dBFS over the game's
// five notes). FluidSynth's own default is far quieter.
inline constexpr double kGain = 1.2;

// How long after the open the synth starts loading unless a note asks for
// it sooner: the title's first frames are on the screen by then.
inline constexpr std::chrono::milliseconds kLoadGrace{250};

// Keeps bursts of notes from clipping: a single blip passes untouched, while
// many notes at once are turned down together (instant attack, so the output
// never exceeds the threshold) and recover over a few hundred milliseconds.
class PeakLimiter {
public:
    static constexpr float kThreshold = 0.7f;  // about -3 dBFS
    static constexpr double kReleaseSeconds = 0.15;

    // Interleaved stereo floats in, interleaved 16-bit samples out.
    // Returns whether every sample it wrote is zero.
    bool process(const float* in, std::int16_t* out, int frames);
    // Time passed in silence: the envelope has released.
    void reset() { envelope_ = 0.0f; }

private:
    float envelope_ = 0.0f;
};

// The soundfonts tried, in order.
const std::vector<std::string>& soundfont_paths();

// The library and the functions of it the synth uses.
inline constexpr const char* kFluidLibrary = "libfluidsynth.so.3";
const std::vector<std::string>& fluid_functions();

struct FluidApi;

class BuiltinSynth {
public:
    BuiltinSynth() = default;
    ~BuiltinSynth();
    BuiltinSynth(const BuiltinSynth&) = delete;
    BuiltinSynth& operator=(const BuiltinSynth&) = delete;

    // Loads this soundfont only, instead of trying the usual ones (before
    // check and start).
    void use_soundfont(std::string path) { only_soundfont_ = std::move(path); }
    // Finds out from the files alone whether FluidSynth would load and a
    // soundfont is there; nothing is loaded. The MIDI output has it done
    // ahead, on a thread of its own while the window starts, and waits for
    // it before start(). Optional: start() checks whatever was not checked
    // before.
    void check();
    // Opens the audio device (paused) for a synth that can play: FluidSynth's
    // library is there with every function the synth uses, SDL's audio opens
    // and a soundfont is readable. The library is then loaded and the
    // soundfont read on a thread of their own: the first note waits for them.
    // A load that fails after all leaves the synth silent and says so in one
    // line on stderr. False, with nothing left open, when the synth cannot
    // play.
    bool start();
    // Lets the audio callback run. Once nothing has sounded for a while the
    // device is closed, and the next note opens it again.
    void play();
    bool running() const { return started_; }
    // Why start() failed, in a few words for the player.
    const std::string& why_not() const { return why_not_; }
    // Whether the audio device is open now (its thread runs).
    bool device_open();
    // The soundfont in use, once loaded ("" when none could be).
    const std::string& soundfont();

    void note_on(int channel, int key, int velocity);
    void note_off(int channel, int key);

private:
    // Written by the loader; the game thread reads them after joining it,
    // the audio callback reads synth_ (nullptr until loaded: silence) and
    // api_ only once it has seen synth_.
    const FluidApi* api_ = nullptr;
    void* settings_ = nullptr;
    std::atomic<void*> synth_{nullptr};
    std::thread loader_;
    // The loader waits for kLoadGrace, or until a note or the end asks.
    enum class LoadAsked { No, Now, Never };
    std::mutex load_mutex_;
    std::condition_variable load_wake_;
    LoadAsked load_asked_ = LoadAsked::No;  // under load_mutex_
    // The check of the files, written by check(); read after it, or after
    // joining the thread that ran it.
    bool checked_ = false;
    bool library_ok_ = false;
    std::string library_why_;  // what the check found wrong with the library
    bool soundfont_ok_ = false;
    std::string soundfont_why_;  // what is wrong with the soundfonts, when not ok
    bool started_ = false;
    bool audio_initialised_ = false;
    // The device gate. gate_ orders the game thread's notes (and the reopen
    // they may need) against the closer thread's close; the audio callback
    // never takes it, since closing waits for the callback's thread.
    std::mutex gate_;
    std::uint32_t device_ = 0;  // under gate_
    bool playing_ = false;      // play() was called (under gate_)
    // Counted by the game thread under gate_; the callback notes the count it
    // saw when it went idle, and the closer closes only if no note came since.
    std::atomic<std::uint32_t> notes_{0};
    std::atomic<std::uint32_t> idle_at_notes_{0};
    std::mutex closer_mutex_;
    std::condition_variable closer_wake_;
    bool close_asked_ = false;  // under closer_mutex_
    bool closer_stop_ = false;  // under closer_mutex_
    std::thread closer_;
    int idle_buffers_ = 0;      // consecutive idle callbacks (callback only)
    std::string soundfont_;
    std::string only_soundfont_;
    std::string tried_soundfont_;  // the last soundfont handed to FluidSynth
    std::string why_not_;
    PeakLimiter limiter_;
    // Set by the game thread after each note, taken by the audio callback.
    std::atomic<bool> notes_sent_{false};
    // Consecutive buffers that came out as pure silence (touched by the
    // audio callback only).
    int silent_buffers_ = 0;

    bool open_audio();
    std::uint32_t open_device();
    std::vector<std::string> candidates() const;
    std::string soundfont_fault() const;
    static std::string sound_server_fault();
    static std::string no_device(const std::string& server_fault);
    void check_files();
    void load();
    bool load_synth(const FluidApi* a);
    void wait_loaded(LoadAsked why = LoadAsked::Now);
    void stop();
    void close_audio();
    bool idle();
    void wake_for_note();
    void close_when_idle();
    void ask_close();
    static void render(void* self, std::uint8_t* stream, int len);
};

}  // namespace qv::synth
