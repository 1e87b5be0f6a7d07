// The console's picture as a PNG through zlib alone, where there is no libpng
// (Debian's MinGW). It writes the bytes libpng writes by default for a picture
// of the console's size, so that shots compare byte for byte between builds:
// 8-bit RGB; each row's filter the one of the five whose bytes, taken as signed,
// have the least sum of magnitudes (a tie goes to the earlier filter, the first
// row's "row above" is all zeros); the rows deflated at zlib's default level
// with the filtered strategy and a 32 KiB window; the stream cut into IDAT
// chunks of 8192 bytes. (libpng shrinks the window for pictures under 16 KiB;
// the console's are far larger.)

#include <zlib.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "console/picture_file.h"

namespace qv {
namespace {

using Bytes = std::vector<unsigned char>;

constexpr std::size_t kChunkBytes = 8192;
constexpr int kBytesPerPixel = 3;

void put_u32(Bytes& out, std::uint32_t v) {
    out.push_back(static_cast<unsigned char>(v >> 24));
    out.push_back(static_cast<unsigned char>(v >> 16));
    out.push_back(static_cast<unsigned char>(v >> 8));
    out.push_back(static_cast<unsigned char>(v));
}

void put_chunk(Bytes& out, const char (&type)[5], const unsigned char* data, std::size_t n) {
    put_u32(out, static_cast<std::uint32_t>(n));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data, data + n);
    const uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(n + 4));
    put_u32(out, static_cast<std::uint32_t>(crc));
}

unsigned magnitude(unsigned char v) { return v < 128 ? v : 256u - v; }

int paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

// Appends the row filtered (its filter byte first), choosing the filter as
// described at the top.
void filter_row(const unsigned char* row, const unsigned char* above, std::size_t n, Bytes& out) {
    std::array<Bytes, 5> tries;
    std::array<unsigned long, 5> sums{};
    for (int f = 0; f < 5; ++f) {
        Bytes& t = tries[static_cast<std::size_t>(f)];
        t.resize(n + 1);
        t[0] = static_cast<unsigned char>(f);
        for (std::size_t i = 0; i < n; ++i) {
            const int a = i >= kBytesPerPixel ? row[i - kBytesPerPixel] : 0;
            const int b = above[i];
            const int c = i >= kBytesPerPixel ? above[i - kBytesPerPixel] : 0;
            int predicted = 0;
            switch (f) {
                case 1: predicted = a; break;
                case 2: predicted = b; break;
                case 3: predicted = (a + b) / 2; break;
                case 4: predicted = paeth(a, b, c); break;
                default: break;
            }
            const auto v = static_cast<unsigned char>((row[i] - predicted) & 0xFF);
            t[i + 1] = v;
            sums[static_cast<std::size_t>(f)] += magnitude(v);
        }
    }
    std::size_t best = 0;
    for (std::size_t f = 1; f < 5; ++f)
        if (sums[f] < sums[best]) best = f;
    out.insert(out.end(), tries[best].begin(), tries[best].end());
}

// Deflates the filtered rows into IDAT chunks of kChunkBytes, the last shorter.
bool put_image_data(Bytes& out, Bytes& filtered) {
    z_stream z{};
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15, 8, Z_FILTERED) != Z_OK) return false;
    z.next_in = filtered.data();
    z.avail_in = static_cast<uInt>(filtered.size());
    Bytes buffer(kChunkBytes);
    int ret = Z_OK;
    while (ret != Z_STREAM_END) {
        z.next_out = buffer.data();
        z.avail_out = static_cast<uInt>(buffer.size());
        ret = deflate(&z, Z_FINISH);
        if (ret != Z_OK && ret != Z_STREAM_END) {
            deflateEnd(&z);
            return false;
        }
        const std::size_t n = buffer.size() - z.avail_out;
        if (n > 0) put_chunk(out, "IDAT", buffer.data(), n);
    }
    deflateEnd(&z);
    return true;
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

bool write_png(const std::string& path, const std::uint32_t* pixels, int width, int height) {
    if (!pixels || width <= 0 || height <= 0) return false;
    const std::size_t w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
    const std::size_t row_bytes = w * kBytesPerPixel;
    Bytes rgb(row_bytes * h);
    for (std::size_t i = 0; i < w * h; ++i) {
        rgb[i * 3] = static_cast<unsigned char>(pixels[i] >> 16);
        rgb[i * 3 + 1] = static_cast<unsigned char>(pixels[i] >> 8);
        rgb[i * 3 + 2] = static_cast<unsigned char>(pixels[i]);
    }
    Bytes filtered;
    filtered.reserve((row_bytes + 1) * h);
    const Bytes zeros(row_bytes, 0);
    for (std::size_t y = 0; y < h; ++y)
        filter_row(&rgb[y * row_bytes], y == 0 ? zeros.data() : &rgb[(y - 1) * row_bytes], row_bytes, filtered);

    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    put_u32(header, static_cast<std::uint32_t>(width));
    put_u32(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, adaptive filters, no interlace
    put_chunk(png, "IHDR", header.data(), header.size());
    if (!put_image_data(png, filtered)) return false;
    put_chunk(png, "IEND", nullptr, 0);

    std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "wb"));
    if (!f) return false;
    if (std::fwrite(png.data(), 1, png.size(), f.get()) != png.size()) return false;
    return std::fflush(f.get()) == 0;
}

}  // namespace qv
