// The command line: what each accepted form stores, and the one line of
// complaint for everything else.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app/options.h"

namespace {

// Turns command lines into qv::ParseResult values and checks both halves: the error, empty when
// the line is accepted, and the options it stored. The tests go through this helper, which takes
// its own copy of the arguments and puts the program's name in front, so a test lists just what a
// person would type. The arguments are string views that own nothing, so a string built by a test
// must live until the call returns. Two tests go past the parser: one hands the parsed options to
// qv::zoom_note, the other reads qv::usage_text.
qv::ParseResult parse(std::vector<std::string_view> args) {
    args.insert(args.begin(), "quorvindelle");
    return qv::parse_options(args);
}

// One accepted command line with the whole state expected after it, not just the field it sets, so
// an option that disturbs another one shows up. The zoom is 1 both where no zoom is given and
// where it is auto, because auto sets zoom_auto and leaves the number at its default.
struct Good {
    std::vector<std::string_view> args;
    double zoom;
    bool zoom_auto, fullscreen, mute;
    const char* midi;
};

TEST(Options, NoneGiveTheGameAsItAlwaysWas) {
    const qv::ParseResult r = parse({});
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.options.zoom, 1);
    EXPECT_FALSE(r.options.zoom_auto || r.options.fullscreen || r.options.mute || r.options.help ||
                 r.options.version);
    // An empty midi means that no port was named. It differs from "none" and "builtin", which are
    // values a person can give and are stored as written.
    EXPECT_EQ(r.options.midi, "");
    EXPECT_EQ(r.options.soundfont, "");
}

TEST(Options, AcceptedFormsStoreTheirValues) {
    const Good cases[] = {
        {{"--zoom", "3"}, 3, false, false, false, ""},
        {{"--zoom=6"}, 6, false, false, false, ""},
        {{"--zoom", "auto"}, 1, true, false, false, ""},
        {{"--zoom", "auto", "--zoom", "2"}, 2, false, false, false, ""},  // the later one counts
        {{"--zoom", "1.5"}, 1.5, false, false, false, ""},
        {{"--zoom=1.45"}, 1.45, false, false, false, ""},
        {{"--zoom", "6.0"}, 6, false, false, false, ""},
        {{"--zoom", "01.25"}, 1.25, false, false, false, ""},
        {{"--fullscreen", "--mute"}, 1, false, true, true, ""},
        {{"--midi", "128:0"}, 1, false, false, false, "128:0"},
        {{"--midi=FLUID Synth (4242):0"}, 1, false, false, false, "FLUID Synth (4242):0"},
        {{"--midi", "builtin"}, 1, false, false, false, "builtin"},
        {{"--midi", "none", "--zoom", "1"}, 1, false, false, false, "none"},
    };
    // Each row is parsed afresh, so nothing carries over between rows. What counts is the order
    // within a row: auto followed by 2 must end with zoom 2 and zoom_auto off again.
    for (const Good& c : cases) {
        const qv::ParseResult r = parse(c.args);
        // The trace names a row by its first argument, so a row added here needs at least one.
        SCOPED_TRACE(c.args[0]);
        EXPECT_EQ(r.error, "");
        // This compares doubles exactly. 1.5 and 1.25 have exact binary forms but 1.45 has none,
        // so that row passes only if the parser arrives at the very double the compiler makes of
        // the literal.
        EXPECT_EQ(r.options.zoom, c.zoom);
        EXPECT_EQ(r.options.zoom_auto, c.zoom_auto);
        EXPECT_EQ(r.options.fullscreen, c.fullscreen);
        EXPECT_EQ(r.options.mute, c.mute);
        EXPECT_EQ(r.options.midi, c.midi);
    }
}

TEST(Options, SoundfontMustBeAReadableFile) {
    const auto dir = std::filesystem::temp_directory_path() / "qv_options_test";
    std::filesystem::create_directories(dir);
    const std::string font = (dir / "font.sf2").string();
    // The length is given because the text holds zero bytes: 4 for RIFF, 4 for the size and 4 for
    // sfbk make 12. Without it the string would end at the first zero, after 5 bytes, and sfbk
    // would never reach the file. The unnamed stream closes at the end of the statement, so the
    // file is complete before it is parsed.
    std::ofstream(font, std::ios::binary) << std::string("RIFF\x04\0\0\0sfbk", 12);
    EXPECT_EQ(parse({"--soundfont", font}).options.soundfont, font);
    // Any other readable file is not a soundfont.
    const std::string text = (dir / "passwd").string();
    std::ofstream(text) << "root:x:0:0:root:/root:/bin/bash\n";
    EXPECT_EQ(parse({"--soundfont", text}).error, "--soundfont: '" + text + "' is not a soundfont (no SoundFont header)");
    // A folder exists but cannot be read as a file, so it gets the same complaint as a missing
    // one.
    EXPECT_EQ(parse({"--soundfont", dir.string()}).error, "--soundfont: cannot read the soundfont '" + dir.string() + "'");
    // Removing the folder also sets up the last check: the path accepted above now names nothing
    // and must be refused.
    std::filesystem::remove_all(dir);
    EXPECT_EQ(parse({"--soundfont", font}).error, "--soundfont: cannot read the soundfont '" + font + "'");
}

TEST(Options, BadOnesSayWhatIsWrongInOneLine) {
    // A missing value and an empty one are different faults: --zoom alone needs a value, while
    // --zoom= has one, the empty text, which is then refused as no zoom. Names and words are
    // matched by case, so --Zoom, AUTO and Integer all fail.
    const std::pair<std::vector<std::string_view>, const char*> cases[] = {
        {{"--frobnicate"}, "unknown option '--frobnicate' (try --help)"},
        {{"-z"}, "unknown option '-z' (try --help)"},
        {{"--Zoom", "2"}, "unknown option '--Zoom' (try --help)"},
        {{"--zoo"}, "unknown option '--zoo' (try --help)"},
        {{"play"}, "unexpected argument 'play' (try --help)"},
        {{"--zoom"}, "--zoom needs a value: N|auto"},
        {{"--zoom", "0"}, "--zoom: '0' is no zoom (1 to 6, or auto)"},
        {{"--zoom", "7"}, "--zoom: '7' is no zoom (1 to 6, or auto)"},
        {{"--zoom", "0.99"}, "--zoom: '0.99' is no zoom (1 to 6, or auto)"},
        {{"--zoom", "6.01"}, "--zoom: '6.01' is no zoom (1 to 6, or auto)"},
        {{"--zoom", "1."}, "--zoom: '1.' is no zoom (1 to 6, or auto)"},
        {{"--zoom", ".5"}, "--zoom: '.5' is no zoom (1 to 6, or auto)"},
        {{"--zoom", "1.5.1"}, "--zoom: '1.5.1' is no zoom (1 to 6, or auto)"},
        {{"--zoom", "2e0"}, "--zoom: '2e0' is no zoom (1 to 6, or auto)"},
        {{"--zoom", "1,5"}, "--zoom: '1,5' is no zoom (1 to 6, or auto)"},
        {{"--zoom", "nan"}, "--zoom: 'nan' is no zoom (1 to 6, or auto)"},
        {{"--scale"}, "--scale needs a value: sharp|integer"},
        {{"--scale", "smooth"}, "--scale: 'smooth' is no scaling (sharp or integer)"},
        {{"--scale", "Integer"}, "--scale: 'Integer' is no scaling (sharp or integer)"},
        {{"--zoom", "+2"}, "--zoom: '+2' is no zoom (1 to 6, or auto)"},
        {{"--zoom="}, "--zoom: '' is no zoom (1 to 6, or auto)"},
        {{"--zoom", "99999999999"}, "--zoom: '99999999999' is no zoom (1 to 6, or auto)"},
        {{"--zoom", "AUTO"}, "--zoom: 'AUTO' is no zoom (1 to 6, or auto)"},
        {{"--mute=yes"}, "--mute takes no value"},
        {{"--fullscreen=1"}, "--fullscreen takes no value"},
        {{"--midi"}, "--midi needs a value: PORT"},
        {{"--midi", "128"}, "--midi: '128' is no MIDI port (CLIENT:PORT, builtin or none)"},
        {{"--midi", "128:"}, "--midi: '128:' is no MIDI port (CLIENT:PORT, builtin or none)"},
        {{"--midi", ":0"}, "--midi: ':0' is no MIDI port (CLIENT:PORT, builtin or none)"},
        {{"--midi", "300:0"}, "--midi: '300:0' is no MIDI port (CLIENT:PORT, builtin or none)"},
        {{"--midi", "128:x"}, "--midi: '128:x' is no MIDI port (CLIENT:PORT, builtin or none)"},
        {{"--soundfont"}, "--soundfont needs a value: FILE"},
        {{"--soundfont", ""}, "--soundfont: cannot read the soundfont ''"},
        {{"--record", "a.journal", "--replay", "b.journal"}, "--record and --replay cannot go together"},
        {{"--replay", "a.journal", "--keep-best"}, "--replay keeps nothing: it takes no --keep-best"},
        {{"--record="}, "--record: the file name is empty"},
        {{"--replay"}, "--replay needs a value: FILE"},
        {{"--keep-best=yes"}, "--keep-best takes no value"},
        // The first fault is the one reported, even after a good option.
        {{"--zoom", "2", "--bogus", "--zoom", "9"}, "unknown option '--bogus' (try --help)"},
    };
    for (const auto& [args, want] : cases) {
        const qv::ParseResult r = parse(args);
        EXPECT_EQ(r.error, want);
        // The wanted texts hold no line break either; this keeps the one-line rule in force for
        // rows added later.
        EXPECT_EQ(r.error.find('\n'), std::string::npos);
    }
}

TEST(Options, ScalingIsSharpUnlessIntegerIsAsked) {
    EXPECT_FALSE(parse({}).options.integer_scale);
    EXPECT_FALSE(parse({"--scale", "sharp"}).options.integer_scale);
    EXPECT_TRUE(parse({"--scale=integer"}).options.integer_scale);
    // The later sharp has to switch the flag back off, not merely leave it alone.
    EXPECT_FALSE(parse({"--scale=integer", "--scale", "sharp"}).options.integer_scale);
}

// The settings file fills in only what the command line did not give.
TEST(Options, TheGivenOnesAreNamed) {
    EXPECT_TRUE(parse({}).options.given.empty());
    // Names are listed in the order given, repeats included and without their values: --zoom=3
    // adds a second --zoom, not --zoom=3.
    EXPECT_EQ(parse({"--zoom", "2", "--mute", "--zoom=3"}).options.given,
              (std::vector<std::string>{"--zoom", "--mute", "--zoom"}));
}

TEST(Options, JournalsAndKeptScores) {
    const qv::ParseResult none = parse({});
    EXPECT_TRUE(none.options.record.empty() && none.options.replay.empty());
    EXPECT_FALSE(none.options.keep_best);  // nothing is kept unless asked
    const qv::ParseResult rec = parse({"--record", "run.journal", "--keep-best"});
    EXPECT_EQ(rec.error, "");
    EXPECT_EQ(rec.options.record, "run.journal");
    EXPECT_TRUE(rec.options.keep_best);
    EXPECT_EQ(parse({"--replay=run.journal"}).options.replay, "run.journal");
}

// An option is never taken for the value before it; a value that starts
// with -- is given with =. A value is everything after the first =.
TEST(Options, AValueIsNeverTakenForAnOption) {
    EXPECT_EQ(parse({"--midi", "--mute"}).error,
              "--midi needs a value: PORT, not the option '--mute' (--midi=VALUE takes any value)");
    EXPECT_EQ(parse({"--record", "--keep-best"}).error,
              "--record needs a value: FILE, not the option '--keep-best' (--record=VALUE takes any value)");
    // With = there is no doubt where the value starts, so even the name of an option is taken as a
    // file name, and keep-best is not switched on by it.
    EXPECT_EQ(parse({"--record=--keep-best"}).options.record, "--keep-best");
    // A single dash does not start with two, so it passes as a value without the = form.
    EXPECT_EQ(parse({"--record", "-"}).options.record, "-");
    // The cut is made at the first =, giving --record and a=b.journal. Cutting at the last one
    // would leave --record=a as the option's name.
    const qv::ParseResult eq = parse({"--record=a=b.journal"});
    EXPECT_EQ(eq.error, "");
    EXPECT_EQ(eq.options.record, "a=b.journal");
    EXPECT_EQ(parse({"--replay=x=y=z"}).options.replay, "x=y=z");
}

// Each yes/no choice the settings file can make has a --no- form that turns
// it off for one run; the later of the two forms counts.
TEST(Options, TheNoFormsTurnAFlagOff) {
    // The flags must not affect each other. In the fifth row keep-best goes off then on, mute goes
    // on then off and fullscreen is set once, which leaves yes, yes and no in the order of the
    // fields.
    const struct {
        std::vector<std::string_view> args;
        bool fullscreen, keep_best, mute;
    } cases[] = {
        {{"--no-fullscreen"}, false, false, false},
        {{"--fullscreen", "--no-fullscreen"}, false, false, false},
        {{"--no-fullscreen", "--fullscreen"}, true, false, false},
        {{"--keep-best", "--no-keep-best"}, false, false, false},
        {{"--no-keep-best", "--keep-best", "--mute", "--no-mute", "--fullscreen"}, true, true, false},
        {{"--no-mute", "--mute"}, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0]);
        const qv::ParseResult r = parse(c.args);
        EXPECT_EQ(r.error, "");
        EXPECT_EQ(r.options.fullscreen, c.fullscreen);
        EXPECT_EQ(r.options.keep_best, c.keep_best);
        EXPECT_EQ(r.options.mute, c.mute);
    }
    EXPECT_EQ(parse({"--no-fullscreen=yes"}).error, "--no-fullscreen takes no value");
    // The --no- prefix is no general rule: it exists for the yes/no flags, and an option that
    // takes a value has no such form.
    EXPECT_EQ(parse({"--no-zoom"}).error, "unknown option '--no-zoom' (try --help)");
    // A replay keeps nothing anyway: --no-keep-best goes with it.
    EXPECT_EQ(parse({"--replay", "a.journal", "--no-keep-best"}).error, "");
}

// Integer scaling shows whole zooms only: a zoom between two is said, with
// the one the window opens at.
TEST(Options, AZoomIntegerScalingCannotShowIsSaid) {
    // The parse error is not looked at here, so a misspelt argument in a row would show up only as
    // an unexpected note.
    const auto note = [](std::vector<std::string_view> args) { return qv::zoom_note(parse(args).options); };
    EXPECT_EQ(note({"--scale", "integer", "--zoom", "1.5"}),
              "zoom 1.5 is not whole, and integer scaling shows whole zooms only: the window opens at zoom 1");
    // 2.75 opens at 2, not 3: the zoom is rounded down, not to the nearest. The options also come
    // in the other order here, as the note depends on the finished options and not on which was
    // given first.
    EXPECT_EQ(note({"--zoom", "2.75", "--scale=integer"}),
              "zoom 2.75 is not whole, and integer scaling shows whole zooms only: the window opens at zoom 2");
    // No note is due for a whole zoom, for a zoom between two under sharp scaling, for auto, or
    // when nothing is given.
    for (const auto& fine : std::vector<std::vector<std::string_view>>{
             {"--scale", "integer", "--zoom", "3"}, {"--zoom", "1.5"}, {"--scale", "integer", "--zoom", "auto"}, {}})
        EXPECT_EQ(note(fine), "");
}

TEST(Options, HelpListsEveryOption) {
    const std::string help = qv::usage_text();
    // The two leading dashes keep the entries apart: --no-mute contains -mute but not --mute, so
    // listing the --no- form alone would not satisfy the search for the plain one.
    for (const char* name : {"--zoom N|auto", "--scale sharp|integer", "--fullscreen", "--mute", "--midi PORT", "--soundfont FILE", "--record FILE",
                             "--replay FILE", "--keep-best", "--no-fullscreen", "--no-mute", "--no-keep-best", "--help",
                             "--version"})
        EXPECT_NE(help.find(name), std::string::npos) << name;
    EXPECT_TRUE(parse({"--help"}).options.help);
    EXPECT_TRUE(parse({"--version"}).options.version);
}

}  // namespace
