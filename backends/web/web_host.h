#pragma once
// The browser host: the console's picture on the page's canvas, its keys,
// pointer and clock from the page, and its waits as promises the page resolves
// (Asyncify keeps the game's blocking loops as they are). The page's side of
// each call lives in page.js; this file and web_host.cpp are the only code
// that reaches the browser.

#include <cstdint>
#include <string_view>
#include <vector>

#include "console/host.h"
#include "console/midi_out.h"
#include "state/kept.h"

namespace qv {

// The key code a key going down puts into the key buffer, by the browser's
// key name (KeyboardEvent.key), or -1 when that key gives none on key-down.
// Character keys answer -1 here: their text arrives as text.
int web_key_code(std::string_view name, bool shift, bool ctrl);

class WebHost : public Host {
public:
    WebHost();

    void poll_events(std::vector<HostEvent>& out, int wait_ms) override;
    void present(const std::uint32_t* screen, int row0, int row1) override;
    // Each present goes to the canvas at once (the browser shows it at its
    // next frame), so no drawn row is held back for later and a wait for
    // input has nothing due: it waits for the next event alone.
    int refresh_interval_us() const override { return 0; }
    void sleep_ms(int ms) override;
    std::int64_t now_us() override;
    bool paced() const override { return true; }
    void sleep_until_us(std::int64_t t) override;
    LocalTime local_time() override;
    void beep() override;
    // The page's text field goes to the caret's cell, so that an input
    // method composes there; off, it takes no text.
    void start_text_input(int x, int y, int w, int h) override;
    void stop_text_input() override;

private:
    void take(std::vector<HostEvent>& out);
    void give_turn_if_due();
    std::vector<std::uint32_t> rgba_;
    std::int64_t last_turn_us_;  // when the browser last had a turn
};

// The page's synth: there from the start, so the game opens it; notes that
// come before audio may start (no gesture yet) or while the soundfont loads
// are dropped by the page, as a device that is not there.
class WebMidiOut : public MidiOut {
public:
    unsigned num_devs() override { return 1; }
    void open(std::int32_t* handle) override { *handle = 1; }
    void short_msg(std::int32_t handle, std::uint32_t msg) override;
};

// The best 20 and the name in the page's local storage, while the page's box
// "keep the best 20 in this browser" is ticked; untouched otherwise. A stored
// table that does not read back is set aside by the page under a key of its
// own, and the game starts with an empty one.
//
// Two tabs may keep the table at once, as two desktop games may: each change
// reads what is stored, applies to it what changed in this game since its last
// load or change, and writes the result, all in one go on the page's thread
// (the local storage answers at once), so that no tab's row, clearing or name
// is lost. At the main menu the game takes up what another tab kept.
class WebScoreStore : public ScoreStore {
public:
    std::optional<BestTable> load() override;
    void changed(const BestTable& t) override;
    std::optional<BestTable> changed_elsewhere(const BestTable& now) override;

private:
    // The table stored now; nothing when none is, or when it does not read
    // back (the page sets it aside).
    std::optional<BestTable> stored(bool at_start);
    BestTable last_;  // this game's table at its last load, change or catch-up
};

// Tells the page that the program ended with this status.
void web_program_ended(int status);

}  // namespace qv
