// The Windows build's PNG writer (zlib alone) against libpng's, on Linux where
// both exist: for the console's pictures they must write the same bytes, or
// the Windows build's golden shots would differ. libpng's writer is compiled a
// second time into this test under the namespace qv_libpng.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "console/picture_file.h"
#include "tests/sdl/png_image.h"

namespace qv_libpng {
bool write_png(const std::string& path, const std::uint32_t* pixels, int width, int height);
}

namespace {

constexpr int kW = 640, kH = 702;

std::string read_bytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

std::string temp_path(const std::string& name) { return ::testing::TempDir() + "qv_png_" + name + ".png"; }

// Writes px with both writers and expects the same bytes, which libpng reads
// back as px.
void expect_same_file(const std::vector<std::uint32_t>& px, const std::string& name) {
    const std::string ours = temp_path(name + "_zlib"), theirs = temp_path(name + "_libpng");
    ASSERT_TRUE(qv::write_png(ours, px.data(), kW, kH));
    ASSERT_TRUE(qv_libpng::write_png(theirs, px.data(), kW, kH));
    const std::string a = read_bytes(ours), b = read_bytes(theirs);
    EXPECT_EQ(a.size(), b.size()) << name;
    EXPECT_TRUE(a == b) << name << ": the zlib writer's bytes differ from libpng's";
    Image back;
    ASSERT_TRUE(load(ours.c_str(), back)) << name;
    EXPECT_TRUE(back.px == px) << name << ": the pixels read back differ";
}

// Pictures that make each of the five row filters the best somewhere: flat
// colour (none/sub), stripes down the picture (up), smooth ramps (average,
// Paeth), noise (none), and large blocks of noise (more than 8192 bytes of
// IDAT: several chunks).
TEST(PngZlibWriter, WritesLibpngsBytesForEveryKindOfPicture) {
    std::mt19937 rng(702);
    struct Case {
        const char* name;
        std::uint32_t (*pixel)(int x, int y, std::mt19937& rng);
    };
    const Case cases[] = {
        {"flat", [](int, int, std::mt19937&) -> std::uint32_t { return 0x204080; }},
        {"stripes", [](int x, int, std::mt19937&) -> std::uint32_t { return (x * 37u) & 0xFFFFFF; }},
        {"ramps", [](int x, int y, std::mt19937&) -> std::uint32_t {
             return static_cast<std::uint32_t>((x & 0xFF) << 16 | (y & 0xFF) << 8 | ((x + y) & 0xFF));
         }},
        {"noise", [](int, int, std::mt19937& r) -> std::uint32_t { return r() & 0xFFFFFF; }},
        {"palette_noise", [](int x, int y, std::mt19937& r) -> std::uint32_t {
             static const std::uint32_t k16[4] = {0x000000, 0xFFFFFF, 0x00AA00, 0xAA0000};
             return (x / 16 + y / 16) % 3 == 0 ? k16[r() % 4] : k16[(x / 40) % 4];
         }},
    };
    for (const Case& c : cases) {
        std::vector<std::uint32_t> px(static_cast<std::size_t>(kW) * kH);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) px[static_cast<std::size_t>(y) * kW + x] = c.pixel(x, y, rng);
        expect_same_file(px, c.name);
    }
}

// Every golden shot, read and written again, is the golden file itself.
TEST(PngZlibWriter, RewritesEveryGoldenShotByteForByte) {
    int shots = 0;
    for (const char* shot : QV_GOLDEN_SHOTS) {
        Image img;
        ASSERT_TRUE(load(shot, img)) << shot;
        ASSERT_EQ(img.w, kW);
        ASSERT_EQ(img.h, kH);
        const std::string out = temp_path("golden");
        ASSERT_TRUE(qv::write_png(out, img.px.data(), kW, kH));
        EXPECT_TRUE(read_bytes(out) == read_bytes(shot)) << shot;
        ++shots;
    }
    EXPECT_GT(shots, 0);
}

TEST(PngZlibWriter, RefusesWhatItCannotWrite) {
    const std::vector<std::uint32_t> px(4, 0);
    EXPECT_FALSE(qv::write_png(temp_path("none"), nullptr, kW, kH));
    EXPECT_FALSE(qv::write_png(temp_path("empty"), px.data(), 0, 2));
    EXPECT_FALSE(qv::write_png(::testing::TempDir() + "no/such/folder/x.png", px.data(), 2, 2));
}

}  // namespace
