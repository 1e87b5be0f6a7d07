#pragma once
// The ALSA sequencer, opened at run time: libasound.so.2 is loaded with dlopen
// and each function is looked up by name, so the game runs silently where the
// library or a kernel sequencer is missing. Only the few types and constants
// the game uses are declared here; their values are ALSA's stable ABI.

#include <cstdint>
#include <string>
#include <vector>

namespace qv::seq {

// Port capability and type bits.
inline constexpr unsigned kCapWrite = 1u << 1;
inline constexpr unsigned kCapSubsWrite = 1u << 6;
inline constexpr unsigned kCapNoExport = 1u << 7;
inline constexpr unsigned kCapRead = 1u << 0;
inline constexpr unsigned kCapSubsRead = 1u << 5;

inline constexpr unsigned kTypeMidiGeneric = 1u << 1;
inline constexpr unsigned kTypeMidiGm = 1u << 2;
inline constexpr unsigned kTypeMidiGs = 1u << 3;
inline constexpr unsigned kTypeMidiXg = 1u << 4;
inline constexpr unsigned kTypeMidiGm2 = 1u << 6;
inline constexpr unsigned kTypeSynth = 1u << 10;
inline constexpr unsigned kTypeHardware = 1u << 16;
inline constexpr unsigned kTypeSoftware = 1u << 17;
inline constexpr unsigned kTypeSynthesizer = 1u << 18;
inline constexpr unsigned kTypePort = 1u << 19;
inline constexpr unsigned kTypeApplication = 1u << 20;

// One port of the sequencer as listed by it.
struct Port {
    int client = 0;
    int port = 0;
    unsigned caps = 0;
    unsigned type = 0;
    std::string client_name;
    std::string port_name;
};

// How a port may serve as the game's output, best first.
enum class Rank { Synth, Hardware, Other, Unusable };

// Writable and subscribable, exported, and neither System (client 0) nor a
// "Midi Through" loopback.
bool usable(const Port& p);
Rank rank(const Port& p);

// The best port of a rank or better, or nullptr.
const Port* best_port(const std::vector<Port>& ports, Rank worst);

// The sequencer connection: the game's own client and output port, connected
// to at most one destination. Events go out direct, without a queue.
struct AlsaApi;

class Sequencer {
public:
    Sequencer() = default;
    ~Sequencer();
    Sequencer(const Sequencer&) = delete;
    Sequencer& operator=(const Sequencer&) = delete;

    // Loads the library and opens the sequencer; false when either fails.
    bool open();
    void close();
    bool is_open() const { return handle_ != nullptr; }
    std::vector<Port> ports();

    // Creates the game's port (once) and subscribes the destination to it.
    bool create_port();
    bool connect(const Port& dest);

    // Sends a note-on or note-off on channel 0..15 to the port's subscribers.
    void note(bool on, int channel, int key, int velocity);

private:
    const AlsaApi* api_ = nullptr;
    void* handle_ = nullptr;
    int my_port_ = -1;
};

// Silences libasound's own error lines (it prints them to stderr, for example
// when SDL's audio probes a machine without a sound card). Harmless when the
// library is missing.
void silence_alsa_errors();

}  // namespace qv::seq
