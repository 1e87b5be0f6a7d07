#include "backends/linux_midi/midi_linux_synth.h"

#include <SDL.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "backends/linux_midi/library_check.h"
#include "backends/linux_midi/midi_linux_seq.h"
#include "backends/linux_midi/runtime_library.h"
#include "backends/linux_midi/soundfont_head.h"

namespace qv::synth {

namespace {

using LogFunction = void (*)(int, const char*, void*);
void silent_log(int, const char*, void*) {}
constexpr int kLogLevels = 5;  // panic, error, warning, information, debug
// GLib's log handler (domain, level, message, data), for the libraries
// FluidSynth brings along.
using GLibLogFunction = void (*)(const char*, int, const char*, void*);
void silent_glib_log(const char*, int, const char*, void*) {}

}  // namespace

// libfluidsynth's functions, by name.
struct FluidApi {
    LogFunction (*set_log_function)(int, LogFunction, void*);
    void* (*new_settings)();
    void (*delete_settings)(void*);
    int (*settings_setnum)(void*, const char*, double);
    int (*settings_setint)(void*, const char*, int);
    void* (*new_synth)(void*);
    void (*delete_synth)(void*);
    int (*sfload)(void*, const char*, int);
    int (*noteon)(void*, int, int, int);
    int (*noteoff)(void*, int, int);
    int (*write_float)(void*, int, void*, int, int, void*, int, int);
    int (*active_voices)(void*);
};

namespace {

// In the order of FluidApi's members, which load_api fills from it.
constexpr const char* kFunctions[] = {
    "fluid_set_log_function", "new_fluid_settings",      "delete_fluid_settings",   "fluid_settings_setnum",
    "fluid_settings_setint",  "new_fluid_synth",         "delete_fluid_synth",      "fluid_synth_sfload",
    "fluid_synth_noteon",     "fluid_synth_noteoff",     "fluid_synth_write_float", "fluid_synth_get_active_voice_count"};
static_assert(sizeof kFunctions / sizeof kFunctions[0] == sizeof(FluidApi) / sizeof(void*));

bool load_api(const RuntimeLibrary& lib, FluidApi& a) {
    const char* const* n = kFunctions;
    return lib.find(n[0], a.set_log_function) && lib.find(n[1], a.new_settings) &&
           lib.find(n[2], a.delete_settings) && lib.find(n[3], a.settings_setnum) &&
           lib.find(n[4], a.settings_setint) && lib.find(n[5], a.new_synth) && lib.find(n[6], a.delete_synth) &&
           lib.find(n[7], a.sfload) && lib.find(n[8], a.noteon) && lib.find(n[9], a.noteoff) &&
           lib.find(n[10], a.write_float) && lib.find(n[11], a.active_voices);
}

// Loaded once per run; nullptr when the library or a function is missing,
// with why in `why`.
const FluidApi* api(std::string& why) {
    static std::string error;
    static const FluidApi* loaded = []() -> const FluidApi* {
        static const RuntimeLibrary lib(kFluidLibrary);
        if (!lib.loaded()) {
            error = lib.error();
            return nullptr;
        }
        static FluidApi a{};
        if (!load_api(lib, a)) {
            error = "a function is missing";
            return nullptr;
        }
        for (int level = 0; level < kLogLevels; ++level) a.set_log_function(level, silent_log, nullptr);
        // A soundfont FluidSynth's own reader turns down goes on to the
        // libraries it reads other formats with (libinstpatch), which say
        // their complaints through GLib: nothing else in the game uses GLib,
        // so its messages are silenced as FluidSynth's are.
        GLibLogFunction (*set_glib_log)(GLibLogFunction, void*) = nullptr;
        if (lib.find("g_log_set_default_handler", set_glib_log)) set_glib_log(silent_glib_log, nullptr);
        return &a;
    }();
    why = error;
    return loaded;
}

}  // namespace

const std::vector<std::string>& soundfont_paths() {
    static const std::vector<std::string> paths = {
        "/usr/share/sounds/sf2/default-GM.sf2",   "/usr/share/sounds/sf3/default-GM.sf3",
        "/usr/share/sounds/sf2/TimGM6mb.sf2",     "/usr/share/sounds/sf2/FluidR3_GM.sf2",
        "/usr/share/sounds/sf3/FluidR3Mono_GM.sf3", "/usr/share/sounds/sf2/FluidR3Mono_GM.sf2"};
    return paths;
}

const std::vector<std::string>& fluid_functions() {
    static const std::vector<std::string> names(std::begin(kFunctions), std::end(kFunctions));
    return names;
}

BuiltinSynth::~BuiltinSynth() { stop(); }

void BuiltinSynth::check() {
    if (checked_) return;
    check_files();
    checked_ = true;
}

// Reads files only: the library's ELF tables and those of what it needs, and
// the soundfonts' heads. The loader's lock stays free for SDL's own start.
void BuiltinSynth::check_files() {
    const elf::LibraryVerdict v = elf::check_library(kFluidLibrary, fluid_functions());
    library_ok_ = v.ok;
    library_why_ = v.missing;
    soundfont_why_ = soundfont_fault();
    soundfont_ok_ = soundfont_why_.empty();
}

bool BuiltinSynth::start() {
    if (running()) return true;
    // The library first, then the audio driver (it fails at once where there
    // is none), then the soundfont, and the device last: no device opens for
    // a synth that cannot play. All of it is known without loading FluidSynth,
    // which then loads behind the open.
    check();
    const auto cannot = [this](const std::string& why) {
        why_not_ = why;
        close_audio();
        return false;
    };
    if (!library_ok_) return cannot(library_why_);
    // Looked at before SDL's audio starts: a sound server's client library
    // makes the folder it did not find.
    const std::string server = sound_server_fault();
    if (!open_audio()) return cannot(no_device(server));
    if (!soundfont_ok_) return cannot(soundfont_why_);
    if ((device_ = open_device()) == 0) return cannot(no_device(server));
    started_ = true;
    closer_ = std::thread([this] { close_when_idle(); });
    loader_ = std::thread([this] {
        // The title's first frames go to the screen first: a load beside
        // them (tens of libraries mapped) slows their first present by
        // milliseconds. A note, or the end, does not wait for the grace.
        std::unique_lock<std::mutex> lock(load_mutex_);
        load_wake_.wait_for(lock, kLoadGrace, [this] { return load_asked_ != LoadAsked::No; });
        if (load_asked_ == LoadAsked::Never) return;
        lock.unlock();
        load();
    });
    return true;
}

// On the loader's thread. What the files could not show (a library that
// still fails to load, a soundfont FluidSynth refuses) leaves the synth
// silent: the device renders nothing and closes a second later, notes are
// dropped, and the player who started the game from a terminal learns why.
void BuiltinSynth::load() {
    std::string why;
    const FluidApi* a = api(why);
    if (a == nullptr) {
        std::fprintf(stderr, "quorvindelle: no sound: the built-in synth cannot play: %s cannot be loaded: %s\n",
                     kFluidLibrary, why.c_str());
        return;
    }
    api_ = a;
    if (!load_synth(a)) {
        if (tried_soundfont_.empty())
            std::fprintf(stderr, "quorvindelle: no sound: the built-in synth cannot play: FluidSynth cannot start\n");
        else
            std::fprintf(stderr, "quorvindelle: no sound: the built-in synth cannot play: FluidSynth cannot load "
                                 "the soundfont %s\n",
                         tried_soundfont_.c_str());
    }
}

bool BuiltinSynth::open_audio() {
    // SDL's ALSA backend shares libasound with the sequencer: silence it first.
    seq::silence_alsa_errors();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    audio_initialised_ = true;
    return true;
}

// The device paused, or 0 when it cannot open.
std::uint32_t BuiltinSynth::open_device() {
    SDL_AudioSpec want;
    std::memset(&want, 0, sizeof want);
    want.freq = kSampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = kBufferFrames;
    want.callback = render;
    want.userdata = this;
    // No changes allowed: SDL converts if the device wants another format.
    SDL_AudioSpec have;
    return SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
}

std::vector<std::string> BuiltinSynth::candidates() const {
    return only_soundfont_.empty() ? soundfont_paths() : std::vector<std::string>{only_soundfont_};
}

// "" when a soundfont candidate can be read and is one (whether it loads is
// the loader's to find out); else what is wrong, naming the file: the first
// candidate there, or the folder when there is none.
std::string BuiltinSynth::soundfont_fault() const {
    std::string first;
    for (const std::string& path : candidates()) {
        const SoundfontHead head = read_soundfont_head(path.c_str());
        if (head.kind == SoundfontHead::Kind::Soundfont) return {};
        const bool there = head.kind != SoundfontHead::Kind::Unreadable || head.why != "is missing";
        if (first.empty() && (there || !only_soundfont_.empty())) first = path + " " + head.why;
    }
    if (!first.empty()) return "no soundfont: " + first;
    return "no soundfont in /usr/share/sounds/sf2 or sf3 (such as timgm6mb-soundfont)";
}

// Without XDG_RUNTIME_DIR a sound server (PipeWire, PulseAudio) cannot be
// found at all, and SDL's words for the failure would hide that: what is
// wrong with it, for an audio driver that looks for a server there.
std::string BuiltinSynth::sound_server_fault() {
    std::string why;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const char* driver = SDL_getenv("SDL_AUDIODRIVER");
    struct stat st {};
    const bool server_driver = driver == nullptr || *driver == '\0' || SDL_strcasecmp(driver, "pipewire") == 0 ||
                               SDL_strcasecmp(driver, "pulseaudio") == 0 || SDL_strcasecmp(driver, "pulse") == 0 ||
                               SDL_strcasecmp(driver, "alsa") == 0 || SDL_strcasecmp(driver, "jack") == 0;
    if (server_driver && (runtime == nullptr || *runtime == '\0'))
        why += ": XDG_RUNTIME_DIR is not set, so no sound server (PipeWire, PulseAudio) can be reached";
    else if (server_driver && (stat(runtime, &st) != 0 || !S_ISDIR(st.st_mode)))
        why += std::string(": XDG_RUNTIME_DIR=") + runtime + " is no folder, so no sound server (PipeWire, PulseAudio) can be reached";
    return why;
}

// Why SDL's audio gave no device, in SDL's words.
std::string BuiltinSynth::no_device(const std::string& server_fault) {
    std::string why = "no audio device" + server_fault;
    const char* sdl = SDL_GetError();
    if (sdl != nullptr && *sdl != '\0') why += std::string(" (SDL: ") + sdl + ")";
    return why;
}

bool BuiltinSynth::load_synth(const FluidApi* a) {
    settings_ = a->new_settings();
    if (!settings_) return false;
    a->settings_setnum(settings_, "synth.sample-rate", kSampleRate);
    a->settings_setnum(settings_, "synth.gain", kGain);
    // Only the presets in use are read into memory: a large soundfont costs
    // tens of megabytes instead of its full size.
    a->settings_setint(settings_, "synth.dynamic-sample-loading", 1);
    void* synth = a->new_synth(settings_);
    if (!synth) return false;
    for (const std::string& path : candidates()) {
        // Checked again here: the file may have changed since the check.
        if (!has_soundfont_head(path.c_str())) continue;
        tried_soundfont_ = path;
        if (a->sfload(synth, path.c_str(), 1) >= 0) {
            soundfont_ = path;
            break;
        }
    }
    if (soundfont_.empty()) {
        a->delete_synth(synth);
        return false;
    }
    // The callback renders once it sees the synth, complete from here on.
    synth_.store(synth);
    return true;
}

// Notes need the loaded synth: a note sent while the soundfont is still
// loading waits for it (the title sends none, so in practice nothing waits).
void BuiltinSynth::wait_loaded(LoadAsked why) {
    if (!loader_.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(load_mutex_);
        if (load_asked_ == LoadAsked::No) load_asked_ = why;
    }
    load_wake_.notify_one();
    loader_.join();
}

const std::string& BuiltinSynth::soundfont() {
    wait_loaded();
    return soundfont_;
}

void BuiltinSynth::play() {
    if (!started_) return;
    std::lock_guard<std::mutex> lock(gate_);
    playing_ = true;
    if (device_) SDL_PauseAudioDevice(device_, 0);
}

bool BuiltinSynth::device_open() {
    std::lock_guard<std::mutex> lock(gate_);
    return device_ != 0;
}

void BuiltinSynth::stop() {
    close_audio();
    wait_loaded(LoadAsked::Never);
    if (void* synth = synth_.exchange(nullptr)) api_->delete_synth(synth);
    if (settings_) api_->delete_settings(settings_);
    settings_ = nullptr;
}

// Everything but the synth, which the loader may still be loading (the
// synth goes with the output).
void BuiltinSynth::close_audio() {
    if (closer_.joinable()) {
        {
            std::lock_guard<std::mutex> lock(closer_mutex_);
            closer_stop_ = true;
        }
        closer_wake_.notify_one();
        closer_.join();
    }
    started_ = false;
    // The device goes first, so that no callback renders a deleted synth.
    if (device_) SDL_CloseAudioDevice(device_);
    device_ = 0;
    if (audio_initialised_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audio_initialised_ = false;
}

// The flag is raised after the synth has the note, so the callback that takes
// it renders that note; a callback that runs in between renders it anyway or
// leaves it to the next one.
void BuiltinSynth::note_on(int channel, int key, int velocity) {
    if (!started_) return;
    wait_loaded();
    void* synth = synth_.load();
    if (!synth) return;
    std::lock_guard<std::mutex> lock(gate_);
    api_->noteon(synth, channel, key, velocity);
    wake_for_note();
}

void BuiltinSynth::note_off(int channel, int key) {
    if (!started_) return;
    wait_loaded();
    void* synth = synth_.load();
    if (!synth) return;
    std::lock_guard<std::mutex> lock(gate_);
    api_->noteoff(synth, channel, key);
    wake_for_note();
}

// Under gate_, just after a note went to the synth: a closed device opens
// again, and its first buffer renders the note. The stream starts from
// silence, as the old one ended in it, so the restart does not click. A
// device that cannot open now (another program holds the only one) is tried
// again at the next note. The flag goes up before the count: a callback
// reads the count before it takes the flag, so one that finds no note saw
// the count without this note.
void BuiltinSynth::wake_for_note() {
    notes_sent_.store(true);
    notes_.fetch_add(1);
    if (device_ != 0 || !playing_) return;
    idle_buffers_ = 0;  // no callback runs while the device is closed
    device_ = open_device();
    if (device_) SDL_PauseAudioDevice(device_, 0);
}

// The closer thread: closes the device once the callback has been idle for
// kIdleBuffersBeforeClose buffers and no note came since it said so.
void BuiltinSynth::close_when_idle() {
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(closer_mutex_);
            closer_wake_.wait(lock, [this] { return close_asked_ || closer_stop_; });
            if (closer_stop_) return;
            close_asked_ = false;
        }
        std::lock_guard<std::mutex> lock(gate_);
        if (device_ != 0 && notes_.load() == idle_at_notes_.load()) {
            SDL_CloseAudioDevice(device_);
            device_ = 0;
        }
    }
}

// From the callback: short, and never waiting on gate_.
void BuiltinSynth::ask_close() {
    {
        std::lock_guard<std::mutex> lock(closer_mutex_);
        close_asked_ = true;
    }
    closer_wake_.notify_one();
}

// Nothing to render: no note came since the last buffer, no voice sounds,
// and the last buffers were pure silence, so the reverb and chorus tails
// have died away too. Rendering would only produce more zeros.
bool BuiltinSynth::idle() {
    const bool sent = notes_sent_.exchange(false);
    if (sent) silent_buffers_ = 0;
    return !sent && silent_buffers_ >= kSilentBuffersBeforeIdle && api_->active_voices(synth_.load()) == 0;
}

void BuiltinSynth::render(void* self, std::uint8_t* stream, int len) {
    auto* s = static_cast<BuiltinSynth*>(self);
    // Read before idle() takes the note flag: a note counted after this read
    // keeps the device open.
    const std::uint32_t notes = s->notes_.load();
    if (s->synth_.load() == nullptr || s->idle()) {
        std::memset(stream, 0, static_cast<std::size_t>(len));
        s->limiter_.reset();
        if (++s->idle_buffers_ == kIdleBuffersBeforeClose) {
            s->idle_at_notes_.store(notes);
            s->ask_close();
        }
        return;
    }
    s->idle_buffers_ = 0;
    // The device takes 16-bit stereo; the synth renders floats in chunks of
    // one buffer, which the limiter brings to 16 bits.
    auto* out = reinterpret_cast<std::int16_t*>(stream);
    float block[2 * kBufferFrames];
    bool silent = true;
    for (int left = len / 4; left > 0;) {
        const int frames = std::min(left, kBufferFrames);
        s->api_->write_float(s->synth_.load(), frames, block, 0, 2, block, 1, 2);
        silent = s->limiter_.process(block, out, frames) && silent;
        out += 2 * frames;
        left -= frames;
    }
    s->silent_buffers_ = silent ? s->silent_buffers_ + 1 : 0;
}

bool PeakLimiter::process(const float* in, std::int16_t* out, int frames) {
    static const float release = static_cast<float>(std::exp(-1.0 / (kReleaseSeconds * kSampleRate)));
    bool zero = true;
    for (int i = 0; i < frames; ++i) {
        const float l = in[2 * i], r = in[2 * i + 1];
        envelope_ = std::max(std::max(std::abs(l), std::abs(r)), envelope_ * release);
        const float gain = envelope_ > kThreshold ? kThreshold / envelope_ : 1.0f;
        for (int c = 0; c < 2; ++c) {
            const float v = std::clamp(in[2 * i + c] * gain * 32767.0f, -32768.0f, 32767.0f);
            out[2 * i + c] = static_cast<std::int16_t>(std::lrint(v));
            zero = zero && out[2 * i + c] == 0;
        }
    }
    return zero;
}

}  // namespace qv::synth
