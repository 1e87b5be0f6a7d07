/*
 * Turns note events into ALSA sequencer events and sends them to whatever is subscribed to the
 * program's own port. A table of libasound functions is filled at run time and shared by every
 * Sequencer; without it open() fails. A Sequencer must be opened before it can list ports or
 * create its own, and note() drops notes until that port exists. The ranking functions work on the
 * list from ports() and need no connection themselves. Destinations are attached by subscription,
 * so sending never names one.
 */
#include "backends/linux_midi/midi_linux_seq.h"

#include <cstring>
#include <string_view>

#include "backends/linux_midi/runtime_library.h"

namespace qv::seq {

namespace {

// The sequencer event as libasound lays it out: 28 bytes, the note data first
// in its 12-byte union.
struct Address {
    std::uint8_t client, port;
};
struct NoteData {
    std::uint8_t channel, note, velocity, off_velocity;
    std::uint32_t duration;
};
struct Event {
    std::uint8_t type, flags, tag, queue;
    std::uint32_t time[2];
    Address source, dest;
    union {
        NoteData note;
        std::uint8_t raw[12];
    } data;
};
// The sum is 4 single bytes, 8 bytes of time, two 2-byte addresses and the 12-byte union: 4 + 8 +
// 4 + 12 = 28. The check catches a changed size but not two swapped fields of equal size.
static_assert(sizeof(Event) == 28);

constexpr std::uint8_t kEventNoteOn = 6;
constexpr std::uint8_t kEventNoteOff = 7;
constexpr std::uint8_t kQueueDirect = 253;
constexpr std::uint8_t kAddressSubscribers = 254;
constexpr std::uint8_t kAddressUnknown = 253;
// Both are 1 but go to different parameters of the open call: the first is the stream direction,
// the second the mode.
constexpr int kOpenOutput = 1;
constexpr int kOpenNonBlocking = 1;

using ErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);

void silent_handler(const char*, int, const char*, int, const char*, ...) {}

bool is_midi_through(const Port& p) {
    return std::string_view(p.client_name).starts_with("Midi Through") ||
           std::string_view(p.port_name).starts_with("Midi Through");
}

}  // namespace

// libasound's functions, by name.
struct AlsaApi {
    // The functions are found by name, so the compiler cannot compare these signatures with the
    // library's; a wrong one shows up only when called. Handles and info records are opaque and
    // pass as void*.
    int (*lib_error_set_handler)(ErrorHandler);
    int (*open)(void**, const char*, int, int);
    int (*close)(void*);
    int (*set_client_name)(void*, const char*);
    int (*create_simple_port)(void*, const char*, unsigned, unsigned);
    int (*connect_to)(void*, int, int, int);
    int (*event_output_direct)(void*, Event*);
    int (*client_info_malloc)(void**);
    void (*client_info_free)(void*);
    void (*client_info_set_client)(void*, int);
    int (*client_info_get_client)(const void*);
    const char* (*client_info_get_name)(void*);
    int (*query_next_client)(void*, void*);
    int (*port_info_malloc)(void**);
    void (*port_info_free)(void*);
    void (*port_info_set_client)(void*, int);
    void (*port_info_set_port)(void*, int);
    int (*port_info_get_port)(const void*);
    unsigned (*port_info_get_capability)(const void*);
    unsigned (*port_info_get_type)(const void*);
    const char* (*port_info_get_name)(const void*);
    int (*query_next_port)(void*, void*);
};

namespace {

bool load_api(const RuntimeLibrary& lib, AlsaApi& a);

// Loaded once per run; nullptr when the library or one of its functions is
// missing, which counts as no sequencer.
const AlsaApi* api() {
    // The static initialiser runs once, even with several threads calling, and a failure is
    // remembered too: later calls get nullptr without another try. The table is static because
    // callers keep the pointer.
    static const AlsaApi* loaded = [] () -> const AlsaApi* {
        static const RuntimeLibrary lib("libasound.so.2");
        if (!lib.loaded()) return nullptr;
        static AlsaApi a{};
        if (!load_api(lib, a)) return nullptr;
        a.lib_error_set_handler(silent_handler);
        return &a;
    }();
    return loaded;
}

bool load_api(const RuntimeLibrary& lib, AlsaApi& a) {
    // The chain stops at the first name not found, and api() then returns nullptr, so a partly
    // filled table is never used.
    return lib.find("snd_lib_error_set_handler", a.lib_error_set_handler) &&
           lib.find("snd_seq_open", a.open) && lib.find("snd_seq_close", a.close) &&
           lib.find("snd_seq_set_client_name", a.set_client_name) &&
           lib.find("snd_seq_create_simple_port", a.create_simple_port) &&
           lib.find("snd_seq_connect_to", a.connect_to) &&
           lib.find("snd_seq_event_output_direct", a.event_output_direct) &&
           lib.find("snd_seq_client_info_malloc", a.client_info_malloc) &&
           lib.find("snd_seq_client_info_free", a.client_info_free) &&
           lib.find("snd_seq_client_info_set_client", a.client_info_set_client) &&
           lib.find("snd_seq_client_info_get_client", a.client_info_get_client) &&
           lib.find("snd_seq_client_info_get_name", a.client_info_get_name) &&
           lib.find("snd_seq_query_next_client", a.query_next_client) &&
           lib.find("snd_seq_port_info_malloc", a.port_info_malloc) &&
           lib.find("snd_seq_port_info_free", a.port_info_free) &&
           lib.find("snd_seq_port_info_set_client", a.port_info_set_client) &&
           lib.find("snd_seq_port_info_set_port", a.port_info_set_port) &&
           lib.find("snd_seq_port_info_get_port", a.port_info_get_port) &&
           lib.find("snd_seq_port_info_get_capability", a.port_info_get_capability) &&
           lib.find("snd_seq_port_info_get_type", a.port_info_get_type) &&
           lib.find("snd_seq_port_info_get_name", a.port_info_get_name) &&
           lib.find("snd_seq_query_next_port", a.query_next_port);
}

std::string text_or_empty(const char* s) { return s ? std::string(s) : std::string(); }

}  // namespace

bool usable(const Port& p) {
    // Both bits are required: caps 0x42 passes, 0x02 alone fails, and 0xC2 fails on the no-export
    // bit.
    const unsigned need = kCapWrite | kCapSubsWrite;
    if ((p.caps & need) != need || (p.caps & kCapNoExport) != 0) return false;
    return p.client != 0 && !is_midi_through(p);
}

Rank rank(const Port& p) {
    if (!usable(p)) return Rank::Unusable;
    const unsigned synth =
        kTypeMidiGm | kTypeMidiGm2 | kTypeMidiGs | kTypeMidiXg | kTypeSynth | kTypeSynthesizer;
    // Tested before hardware, so a port carrying both a synth bit and the hardware bit ranks as
    // Synth.
    if (p.type & synth) return Rank::Synth;
    if (p.type & kTypeHardware) return Rank::Hardware;
    return Rank::Other;
}

// The result points into `ports`, so it lasts only while that vector is alive and unchanged.
const Port* best_port(const std::vector<Port>& ports, Rank worst) {
    const Port* best = nullptr;
    for (const Port& p : ports) {
        // Ranks compare in declaration order, smaller being better: `worst` = Synth admits synths
        // alone, while Other admits Synth, Hardware and Other but not Unusable.
        const Rank r = rank(p);
        // Among equals the first listed wins: the sequencer lists by client number.
        if (r <= worst && (!best || r < rank(*best))) best = &p;
    }
    return best;
}

// Called for its side effect: the first successful load installs the silent handler.
void silence_alsa_errors() { api(); }

Sequencer::~Sequencer() { close(); }

void Sequencer::close() {
    if (handle_) api_->close(handle_);
    handle_ = nullptr;
    // Forgetting the port number makes create_port() create a new port after a reopen instead of
    // trusting one from the closed client.
    my_port_ = -1;
}

bool Sequencer::open() {
    if (handle_) return true;
    api_ = api();
    if (!api_) return false;
    // Non-blocking: a destination that stops reading must never stall a
    // simulation step; its notes are dropped instead.
    if (api_->open(&handle_, "default", kOpenOutput, kOpenNonBlocking) < 0) {
        handle_ = nullptr;
        return false;
    }
    api_->set_client_name(handle_, "Quorvindelle");
    return true;
}

std::vector<Port> Sequencer::ports() {
    std::vector<Port> out;
    if (!handle_) return out;
    void* client = nullptr;
    void* port = nullptr;
    if (api_->client_info_malloc(&client) < 0) return out;
    if (api_->port_info_malloc(&port) < 0) {
        api_->client_info_free(client);
        return out;
    }
    // Each query moves to the next higher number, so starting from -1 lets client 0 be found.
    api_->client_info_set_client(client, -1);
    while (api_->query_next_client(handle_, client) >= 0) {
        const int id = api_->client_info_get_client(client);
        // Copied into a string because the name lives in the info record, which the next query
        // overwrites.
        const std::string client_name = text_or_empty(api_->client_info_get_name(client));
        api_->port_info_set_client(port, id);
        // Reset for each client; otherwise the search would go on from the previous client's last
        // port number and skip lower ones.
        api_->port_info_set_port(port, -1);
        while (api_->query_next_port(handle_, port) >= 0) {
            out.push_back({id, api_->port_info_get_port(port), api_->port_info_get_capability(port),
                           api_->port_info_get_type(port), client_name,
                           text_or_empty(api_->port_info_get_name(port))});
        }
    }
    api_->port_info_free(port);
    api_->client_info_free(client);
    return out;
}

bool Sequencer::create_port() {
    if (!handle_) return false;
    // Makes repeated calls harmless, which connect() relies on as it calls this every time.
    if (my_port_ >= 0) return true;
    // Readable and subscribable, so that aconnect can route the notes anywhere.
    const int p = api_->create_simple_port(handle_, "Collision notes", kCapRead | kCapSubsRead,
                                           kTypeMidiGeneric | kTypeApplication);
    if (p < 0) return false;
    my_port_ = p;
    return true;
}

bool Sequencer::connect(const Port& dest) {
    if (!create_port()) return false;
    return api_->connect_to(handle_, my_port_, dest.client, dest.port) >= 0;
}

void Sequencer::note(bool on, int channel, int key, int velocity) {
    if (!handle_ || my_port_ < 0) return;
    Event ev;
    // Clears the fields not set below, such as flags, tag and time, which would otherwise hold
    // stack leftovers.
    std::memset(&ev, 0, sizeof ev);
    ev.type = on ? kEventNoteOn : kEventNoteOff;
    ev.queue = kQueueDirect;
    ev.source.port = static_cast<std::uint8_t>(my_port_);
    // Addressed to the port's subscribers, so one send reaches the destination from connect() and
    // any other subscriber.
    ev.dest = {kAddressSubscribers, kAddressUnknown};
    ev.data.note = {static_cast<std::uint8_t>(channel), static_cast<std::uint8_t>(key),
                    static_cast<std::uint8_t>(velocity), 0, 0};
    // A failed send (a full output, a vanished destination) is ignored.
    api_->event_output_direct(handle_, &ev);
}

}  // namespace qv::seq
