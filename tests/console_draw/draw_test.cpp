// The graphics layer through the console: world coordinates, palette, the two
// images, clearing and argument checks.

#include <functional>
#include <string>

#include "console/keys.h"
#include "fixture.h"

namespace qv::test {
namespace {

using DrawTest = ConsoleTest;

// The first corner is the upper right one, so the box must come out the same whichever corner is
// named first. Both ends are included: 297 to 303 is seven columns, and world y 530 to 536 is rows
// 171 up to 165.
TEST_F(DrawTest, MarkerBoxCoversSevenBySeven) {
    con.LINE(303, 536, 297, 530, 15, LineKind::FilledBox);
    Region box{297, 701 - 536, 303, 701 - 530};
    EXPECT_EQ(count_in(kWhite, box), 49);
    EXPECT_EQ(count_outside(kWhite, box), 0);
    EXPECT_EQ(world(297, 530), kWhite);
    EXPECT_EQ(world(303, 536), kWhite);
}

TEST_F(DrawTest, ThrowLineSetsBothEnds) {
    con.LINE(78, 630, 522, 630, 15, LineKind::Line);
    Region row{78, 701 - 630, 522, 701 - 630};
    // Both end columns count, hence the + 1: 445 pixels, all in row 71.
    EXPECT_EQ(count_in(kWhite, row), 522 - 78 + 1);
    EXPECT_EQ(count_outside(kWhite, row), 0);
}

TEST_F(DrawTest, BoxReachingPastTheWindowFillsTheWholePicture) {
    // The far corner lies beyond the right and top edges, so the box must be clipped to the
    // picture and not dropped or wrapped round.
    con.LINE(0, 0, 800, 800, 5, LineKind::FilledBox);
    EXPECT_EQ(count_all(kRed), kWidth * kHeight);
    EXPECT_TRUE(screen_equals_graphics());
}

// 0.5 and 2.5 go down while 1.5 and 3.5 go up, which plain rounding up of halves would not give.
// The y of 0.5 likewise lands on world row 0. Each round clears first, so exactly one white pixel
// may remain.
TEST_F(DrawTest, CoordinatesRoundHalvesToEven) {
    struct Case { double x; int col; };
    for (Case c : {Case{0.5, 0}, Case{1.5, 2}, Case{2.5, 2}, Case{3.5, 4}, Case{100.49, 100}}) {
        con.CLS(0);
        con.LINE(c.x, 0.5, c.x, 0.5, 15, LineKind::FilledBox);
        EXPECT_EQ(count_all(kWhite), 1);
        EXPECT_EQ(world(c.col, 0), kWhite) << "x = " << c.x;
    }
}

TEST_F(DrawTest, EllipseWithHalfAspectIsTwiceAsWideAsHigh) {
    // The radius is the horizontal one; the aspect scales the height, 16 * 0.5 = 8 rows above and
    // below the centre.
    con.CIRCLE(320, 300, 16, 15, 0.5, true);
    Region box{304, 701 - 308, 336, 701 - 292};  // 33 x 17 pixels
    EXPECT_EQ(count_outside(kWhite, box), 0);
    for (int x : {304, 336}) EXPECT_EQ(world(x, 300), kWhite);
    for (int y : {292, 308}) EXPECT_EQ(world(320, y), kWhite);
    // The area of an ellipse, with half a pixel added to each radius because the edge pixels are
    // included: about 441, give or take 30 for the stepped edge.
    EXPECT_NEAR(count_in(kWhite, box), 3.14159 * 16.5 * 8.5, 30);
}

TEST_F(DrawTest, OutlineLeavesTheInsideAlone) {
    // The green ground is larger than the circle, so a centre still green shows that the outline
    // neither filled nor cleared its inside.
    con.LINE(300, 300, 340, 340, 9, LineKind::FilledBox);
    con.CIRCLE(320, 320, 15, 15, 1, false);
    EXPECT_EQ(world(320, 320), kGreen);
    EXPECT_EQ(world(335, 320), kWhite);
    EXPECT_EQ(world(305, 320), kWhite);
    EXPECT_EQ(world(320, 335), kWhite);
}

TEST_F(DrawTest, PaletteChangesOnlyLaterDrawing) {
    con.CIRCLE(100, 100, 10, 3, 1, true);
    con.PALETTE(3, 2);
    con.PALETTE(7, 4);
    con.CIRCLE(300, 100, 10, 3, 1, true);
    con.LOCATE(0, 0);
    con.PRINT("A", false);
    // Pixels hold the colour they were drawn in, not the palette entry, so changing entry 3
    // afterwards leaves the first circle blue.
    EXPECT_EQ(world(100, 100), kBlue);
    EXPECT_EQ(world(300, 100), kRed);
    // Text colours are colour codes, not palette entries: 7 stays white.
    EXPECT_GT(count_in(kWhite, {0, 0, 7, 17}), 10);
    // Entry 7 now gives code 4, green, so a green pixel in this 8 x 18 cell would mean that text
    // went through the palette.
    EXPECT_EQ(count_in(kGreen, {0, 0, 7, 17}), 0);
}

TEST_F(DrawTest, GraphicsGoToBothImagesAndTextOnlyToTheScreen) {
    con.CIRCLE(50, 650, 12, 13, 1, true);
    EXPECT_TRUE(screen_equals_graphics());
    con.LOCATE(0, 0);
    con.PRINT("Text", false);
    EXPECT_FALSE(screen_equals_graphics());
    EXPECT_EQ(s().text[0][0].ch, 'T');
}

TEST_F(DrawTest, ClearModes) {
    con.LINE(0, 0, 639, 701, 9, LineKind::FilledBox);
    con.LOCATE(10, 5);
    con.PRINT("score", false);
    con.CLS(4);
    EXPECT_TRUE(screen_equals_graphics());
    EXPECT_EQ(count_all(kGreen), kWidth * kHeight);
    // LOCATE takes column then row, but the text array is indexed row first.
    EXPECT_EQ(s().text[5][10].ch, ' ');
    EXPECT_EQ(s().col, 0);
    EXPECT_EQ(s().row, 0);

    // Move the cursor off the origin again, so that the zeros checked below come from this CLS and
    // not from the one before.
    con.LOCATE(10, 5);
    con.COLOR(1);
    con.CLS(0);
    EXPECT_EQ(count_all(kBlack), kWidth * kHeight);
    EXPECT_TRUE(screen_equals_graphics());
    // Cleared cells take the text colour in force at the time, here 1, not the one they had.
    EXPECT_EQ(s().text[0][0], (Cell{' ', 1, 0}));
    EXPECT_EQ(s().col + s().row, 0);
}

TEST_F(DrawTest, RepaintRebuildsTextHiddenByGraphics) {
    con.LINE(0, 0, 639, 701, 8, LineKind::FilledBox);
    con.LOCATE(66, 1);
    con.PRINT("Player:", false);
    con.COLOR(15);
    con.LOCATE(0, 3);
    con.PRINT("  ", false);  // two white cells
    // A copy of the pixels, so the drawing that follows cannot alter it.
    auto before = s().screen.px;
    // The same box as before: the graphics image ends up unchanged and only the text is lost from
    // the screen, so repaint can restore it exactly from the stored cells.
    con.LINE(0, 0, 639, 701, 8, LineKind::FilledBox);
    EXPECT_EQ(count_all(rgb(0, 128, 0)), kWidth * kHeight);
    con.repaint();
    EXPECT_EQ(s().screen.px, before);
}

TEST_F(DrawTest, RepaintRequestFromTheWindowIsHandledAtServicing) {
    con.LOCATE(0, 0);
    con.PRINT("X", false);
    // Black drawing covers the X on the screen but leaves its cell in the text, from which the
    // repaint draws it again.
    con.LINE(0, 0, 639, 701, 0, LineKind::FilledBox);
    host.repaint_request();
    con.service();
    EXPECT_GT(count_in(kWhite, {0, 0, 7, 17}), 5);
    ASSERT_NE(host.screen(), nullptr);
    // The host's picture is one run of pixels, row by row, so this is column 2 of row 2. It must
    // match the console's own screen once servicing has presented it.
    EXPECT_EQ(host.screen()[2 * kWidth + 2], screen(2, 2));
}

// A host that paces steps and records what was presented.
class PacedHost : public HeadlessHost {
public:
    bool paced() const override { return true; }
    void sleep_until_us(std::int64_t t) override {
        ++paced_sleeps;
        HeadlessHost::sleep_until_us(t);
    }
    // row1 is one past the last row presented: text reaching row 377 needs a row1 of at least 378.
    void present(const std::uint32_t* screen, int row0, int row1) override {
        presented.push_back({row0, row1});
        HeadlessHost::present(screen, row0, row1);
    }
    int paced_sleeps = 0;
    std::vector<std::pair<int, int>> presented;
};

TEST(DrawPacing, StepsThatDrawOutOfSightAreNotPaced) {
    PacedHost host;
    Console con(host);
    con.pace_step();
    // Counted after a first step, so whatever that step sleeps does not matter; only the
    // difference is tested.
    int base = host.paced_sleeps;
    con.CIRCLE(320, -100, 14, 15, 1, false);  // a ball far below the window
    con.CIRCLE(900, 300, 14, 15, 1, false);
    con.LINE(-5, -5, -50, -80, 15, LineKind::Line);
    con.pace_step();
    EXPECT_EQ(host.paced_sleeps, base);
    // The centre is at y 5 and the radius 14, so the ball spans y -9 to 19 and its upper part
    // shows. That is enough for the step to be paced once.
    con.CIRCLE(320, 5, 14, 15, 1, false);  // partly visible
    con.pace_step();
    EXPECT_EQ(host.paced_sleeps, base + 1);
}

TEST(DrawPacing, OnlyChangedRowsArePresented) {
    PacedHost host;
    Console con(host);
    con.service();
    // Forget what the first servicing presented, so that only the rows changed below are recorded.
    host.presented.clear();
    con.LINE(10, 601, 100, 600, 15, LineKind::Line);  // rows 100 and 101
    con.LOCATE(0, 20);
    con.PRINT("x", false);  // rows 360..377
    con.service();
    // The two separate changes go out as one range that covers both, about rows 100 to 378. The
    // limit of 400 rows leaves some slack but still rules out presenting the whole picture.
    ASSERT_EQ(host.presented.size(), 1u);
    EXPECT_LE(host.presented[0].first, 100);
    EXPECT_GE(host.presented[0].second, 378);
    EXPECT_LE(host.presented[0].second - host.presented[0].first, 400);
}

// Bad arguments stop the program with error 5, after the error line.
TEST(DrawErrors, ArgumentsOutOfRangeAreIllegalCalls) {
    // Most entries lie just past a limit. COLOR 15.5 would round to 16, and -0.5 is refused
    // although -0.4 is taken as 0. NaN and 1e30 have no int value, so they must be caught before
    // any conversion.
    const std::pair<const char*, std::function<void(Console&)>> calls[] = {
        {"CLS 6", [](Console& c) { c.CLS(6); }},
        {"CLS -1", [](Console& c) { c.CLS(-1); }},
        {"COLOR 16", [](Console& c) { c.COLOR(16); }},
        {"COLOR 15.5", [](Console& c) { c.COLOR(15.5); }},
        {"COLOR -0.5", [](Console& c) { c.COLOR(-0.5); }},
        {"COLOR NaN", [](Console& c) { c.COLOR(std::nan("")); }},
        {"LOCATE 80", [](Console& c) { c.LOCATE(80, 0); }},
        {"LOCATE row 39", [](Console& c) { c.LOCATE(0, 39); }},
        {"LOCATE -1", [](Console& c) { c.LOCATE(-1, 0); }},
        {"LINE colour 16", [](Console& c) { c.LINE(0, 0, 1, 1, 16, LineKind::Line); }},
        {"CIRCLE radius", [](Console& c) { c.CIRCLE(10, 10, -1, 1, 1, false); }},
        {"CIRCLE aspect", [](Console& c) { c.CIRCLE(10, 10, 1, 1, -0.5, false); }},
        {"CIRCLE colour", [](Console& c) { c.CIRCLE(10, 10, 1, 1e30, 1, false); }},
        {"PALETTE entry", [](Console& c) { c.PALETTE(16, 0); }},
        {"PALETTE code", [](Console& c) { c.PALETTE(3, 8); }},
    };
    for (const auto& [name, call] : calls) {
        // Each call gets a console of its own, since the one before has ended its program and its
        // screen already shows the error.
        HeadlessHost host;
        Console con(host);
        // Queued before the call, as nothing can press a key once the call is running.
        host.key(key::Enter);
        // Stays -1 if the call returns normally, so an argument wrongly accepted fails the check
        // below.
        int status = -1;
        try {
            call(con);
        } catch (const ProgramEnd& e) {
            status = e.status;
        }
        // The exit status is 1 for each of these; the error number 5 appears only in the text on
        // the screen.
        EXPECT_EQ(status, 1) << name;
        EXPECT_NE(dump_text(con.state()).find("Error 5"), std::string::npos) << name;
    }
}

TEST(DrawErrors, ValuesRoundedIntoRangeAreAccepted) {
    HeadlessHost host;
    Console con(host);
    con.COLOR(15.4);
    EXPECT_EQ(con.state().text_color, 15);
    con.COLOR(-0.4);
    EXPECT_EQ(con.state().text_color, 0);
    con.LOCATE(79.4, 38.49);
    EXPECT_EQ(con.state().col, 79);
    EXPECT_EQ(con.state().row, 38);
    // Here 0.5 tells the two ways of rounding apart: LINE would take it to 0. 1.5 gives 2 either
    // way.
    con.LOCATE(0.5, 1.5);  // positions round halves away from zero
    EXPECT_EQ(con.state().col, 1);
    EXPECT_EQ(con.state().row, 2);
    for (double mode : {1.0, 2.0, 3.0, 5.0}) con.CLS(mode);
    // Zero is allowed for both radius and aspect; only negative values are refused. World y 10 is
    // row 701 - 10 = 691.
    con.CIRCLE(10, 10, 0, 15, 0, true);  // a single pixel
    EXPECT_EQ(con.state().screen.at(10, 691), rgb(255, 255, 255));
}

}  // namespace
}  // namespace qv::test
