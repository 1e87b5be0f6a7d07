// MOPEN and MON against recording outputs. The contact routines' own use of
// MON (which note, only with an output) is tested with the simulation.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "console/console.h"
#include "console/cp932.h"
#include "backends/headless/headless_host.h"
#include "console/midi_out.h"
#include "state/game.h"
#include "present/sound.h"

namespace qv {
namespace {

// Keeps the handle each message was sent with, and hands out its own.
class HandleRecorder : public MidiOut {
public:
    unsigned num_devs() override { return 2; }
    void open(std::int32_t* handle) override { *handle = 0x5EED; ++opens; }
    void short_msg(std::int32_t handle, std::uint32_t msg) override { sent.emplace_back(handle, msg); }
    int opens = 0;
    std::vector<std::pair<std::int32_t, std::uint32_t>> sent;
};

std::string row_text(const Console& con, int row, int len) {
    std::string s;
    for (int c = 0; c < len; ++c) s += static_cast<char>(con.state().text[row][c].ch);
    return s;
}

TEST(Mopen, WithoutDevicesSaysSoAtTheFirstTextPositionAndNeverOpens) {
    HeadlessHost host;
    Console con(host);
    RecordingMidiOut midi(0);
    Game g(con, midi);
    MOPEN(g);
    EXPECT_EQ(g.MidiOk.value(), -1.0f);
    EXPECT_FALSE(midi.opened);
    EXPECT_EQ(row_text(con, 0, 10), cp932("midi---no "));
    // The line is ended: the next text starts at the beginning of row 1.
    EXPECT_EQ(con.state().row, 1);
    EXPECT_EQ(con.state().col, 0);
    EXPECT_TRUE(midi.sent.empty());
    // And it reaches the window before anything can clear it.
    ASSERT_NE(host.screen(), nullptr);
    int lit = 0;
    for (int row = 0; row < 18; ++row)
        for (int col = 0; col < 72; ++col) lit += host.screen()[row * 640 + col] != 0;
    EXPECT_GT(lit, 20);
}

TEST(Mopen, WithADeviceOpensItOnceAndPrintsNothing) {
    HeadlessHost host;
    Console con(host);
    HandleRecorder midi;
    Game g(con, midi);
    MOPEN(g);
    EXPECT_EQ(g.MidiOk.value(), 1.0f);
    EXPECT_EQ(midi.opens, 1);
    EXPECT_EQ(g.MidiHandle, 0x5EED);
    EXPECT_EQ(row_text(con, 0, 10), std::string(10, ' '));
    EXPECT_EQ(con.state().row, 0);
    EXPECT_TRUE(midi.sent.empty());
}

// Each note is two note-ons on channel 1, at velocity 127 and then 0, sent
// with the handle the open stored and nothing in between.
TEST(Mon, SendsTheNotePairWithTheOpenHandle) {
    HeadlessHost host;
    Console con(host);
    HandleRecorder midi;
    Game g(con, midi);
    MOPEN(g);
    const struct {
        std::int16_t n;
        std::uint32_t on, off;
        unsigned note;
    } cases[] = {{0, 8338576, 15504, 60}, {4, 8339600, 16528, 64}, {7, 8340368, 17296, 67},
                 {9, 8340880, 17808, 69}, {12, 8341648, 18576, 72}, {-60, 8323216, 144, 0},
                 {67, 8355728, 32656, 127}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        midi.sent.clear();
        MON(g, c.n);
        using Sent = std::pair<std::int32_t, std::uint32_t>;
        ASSERT_EQ(midi.sent, (std::vector<Sent>{{0x5EED, c.on}, {0x5EED, c.off}}));
        EXPECT_EQ(c.on & 0xFF, 0x90u);
        EXPECT_EQ((c.on >> 8) & 0xFF, c.note);
        EXPECT_EQ(c.on >> 16, 127u);
        EXPECT_EQ(c.off, (c.on & 0xFFFF));
    }
}

}  // namespace
}  // namespace qv
