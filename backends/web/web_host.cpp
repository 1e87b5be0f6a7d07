#include "backends/web/web_host.h"

#include <emscripten.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string_view>

#include "console/console.h"
#include "console/cp932.h"
#include "console/keys.h"

// The page's half of each call: Module.qv is the page's object for this run
// of the game (page.js).

EM_JS(int, qv_js_next_event, (int* fields, char* text, int text_cap), {
    const e = Module.qv.take();
    if (!e) return -1;
    HEAP32[(fields >> 2) + 0] = e.button | 0;
    HEAP32[(fields >> 2) + 1] = e.x | 0;
    HEAP32[(fields >> 2) + 2] = e.y | 0;
    HEAP32[(fields >> 2) + 3] = (e.shift ? 1 : 0) | (e.ctrl ? 2 : 0);
    stringToUTF8(e.text || "", text, text_cap);
    return e.kind;
});

EM_ASYNC_JS(void, qv_js_wait_event, (double ms), { await Module.qv.nextEvent(ms); });

EM_ASYNC_JS(void, qv_js_sleep, (double ms), { await Module.qv.sleep(ms); });

EM_ASYNC_JS(void, qv_js_yield, (), { await Module.qv.yieldNow(); });

EM_JS(void, qv_js_present, (const std::uint8_t* rgba, int row0, int row1), {
    Module.qv.present(HEAPU8.subarray(rgba + row0 * 2560, rgba + row1 * 2560), row0, row1);
});

EM_JS(void, qv_js_text_input, (int x, int y, int w, int h), { Module.qv.textInput(x, y, w, h); });

EM_JS(void, qv_js_beep, (), { Module.qv.beep(); });

EM_JS(void, qv_js_midi, (unsigned msg), { Module.qv.midi(msg); });

EM_JS(void, qv_js_ended, (int status), { Module.qv.ended(status); });

// The kept table's text, or null when none is kept; the caller frees it.
// At the start the page takes it as the table shown.
EM_JS(char*, qv_js_kept_load, (int at_start), {
    const text = at_start ? Module.qv.keptLoad() : Module.qv.keptRead();
    if (text === null) return 0;
    const n = lengthBytesUTF8(text) + 1;
    const p = _malloc(n);
    stringToUTF8(text, p, n);
    return p;
});

EM_JS(void, qv_js_kept_save, (const char* text), { Module.qv.keptSave(UTF8ToString(text)); });

EM_JS(void, qv_js_kept_damaged, (const char* why), { Module.qv.keptDamaged(UTF8ToString(why)); });

namespace qv {
namespace {

// Event kinds as page.js numbers them.
enum JsKind { kKey = 0, kText = 1, kMove = 2, kDown = 3, kUp = 4, kRepaint = 5 };

struct KeyName {
    std::string_view name;
    int code;
};

// The keys the desktop maps, by the browser's names. The keypad with Num Lock
// off already carries the names of the keys it is labelled with.
constexpr std::array<KeyName, 14> kSpecialKeys{{
    {"Enter", key::Enter},     {"Backspace", key::Backspace}, {"Tab", key::Tab},
    {"Escape", key::Esc},      {"ArrowRight", key::Right},    {"ArrowLeft", key::Left},
    {"ArrowUp", key::Up},      {"ArrowDown", key::Down},      {"Clear", key::Clear},
    {"End", key::End},         {"PageUp", key::PageUp},       {"PageDown", key::PageDown},
    {"Insert", key::Insert},   {"Delete", key::Delete},
}};

}  // namespace

int web_key_code(std::string_view name, bool shift, bool ctrl) {
    if (ctrl && (name == "c" || name == "C")) return key::CtrlC;
    if (name == "Home") return shift ? key::ShiftHome : key::Home;
    for (const KeyName& k : kSpecialKeys)
        if (k.name == name) return k.code;
    return -1;
}

// The browser had its turn just before the game started: the first turn is
// due a display frame's time from now, not before the first frame.
WebHost::WebHost() : rgba_(static_cast<std::size_t>(kWidth) * kHeight, 0xFF000000u), last_turn_us_(now_us()) {}

void WebHost::take(std::vector<HostEvent>& out) {
    int f[4];
    char text[256];
    for (;;) {
        const int kind = qv_js_next_event(f, text, sizeof text);
        if (kind < 0) return;
        HostEvent e;
        e.button = f[0];
        e.x = f[1];
        e.y = f[2];
        switch (kind) {
            case kKey:
                if (int code = web_key_code(text, (f[3] & 1) != 0, (f[3] & 2) != 0); code >= 0)
                    out.push_back({HostEvent::Kind::Key, code});
                break;
            case kText:
                // Typed and composed text, one code per CP932 byte; characters
                // the code page lacks are dropped.
                for (unsigned char b : utf8_to_cp932(text)) out.push_back({HostEvent::Kind::Key, b});
                break;
            case kMove: e.kind = HostEvent::Kind::MouseMove; out.push_back(e); break;
            case kDown: e.kind = HostEvent::Kind::ButtonDown; out.push_back(e); break;
            case kUp: e.kind = HostEvent::Kind::ButtonUp; out.push_back(e); break;
            case kRepaint: out.push_back({HostEvent::Kind::Repaint}); break;
            default: break;
        }
    }
}

void WebHost::start_text_input(int x, int y, int w, int h) { qv_js_text_input(x, y, w, h); }

void WebHost::stop_text_input() { qv_js_text_input(-1, -1, 0, 0); }

// Behind its pace the game never sleeps, and the browser would get no turn
// until the throw ends: no frame drawn, no input handled. So the game gives
// it one once a display frame's time has gone by since it last waited.
void WebHost::give_turn_if_due() {
    constexpr std::int64_t kTurnEveryUs = 12000;
    const std::int64_t now = now_us();
    if (now - last_turn_us_ < kTurnEveryUs) return;
    qv_js_yield();
    last_turn_us_ = now_us();
}

void WebHost::poll_events(std::vector<HostEvent>& out, int wait_ms) {
    const std::size_t before = out.size();
    take(out);
    if (wait_ms == 0 || out.size() > before) {
        give_turn_if_due();
        return;
    }
    // Waiting for input: the page resolves the wait with its next event, and
    // schedules nothing else, unless the console named a moment it must be
    // back by.
    qv_js_wait_event(wait_ms == kWaitForever ? -1.0 : wait_ms);
    last_turn_us_ = now_us();
    take(out);
}

void WebHost::present(const std::uint32_t* screen, int row0, int row1) {
    if (row0 < 0) row0 = 0;
    if (row1 > kHeight) row1 = kHeight;
    if (row0 >= row1) return;
    // 0x00RRGGBB to the canvas's bytes R, G, B, A.
    for (std::size_t i = static_cast<std::size_t>(row0) * kWidth, n = static_cast<std::size_t>(row1) * kWidth; i < n;
         ++i) {
        const std::uint32_t p = screen[i];
        rgba_[i] = 0xFF000000u | ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF);
    }
    qv_js_present(reinterpret_cast<const std::uint8_t*>(rgba_.data()), row0, row1);
}

void WebHost::sleep_ms(int ms) {
    if (ms > 0) {
        qv_js_sleep(ms);
        last_turn_us_ = now_us();
    }
}

std::int64_t WebHost::now_us() { return static_cast<std::int64_t>(emscripten_get_now() * 1000.0); }

// The browser's timers fire no sooner than a few milliseconds apart once they
// follow one another, so a deadline closer than that is not slept for: the
// pacing deadline runs ahead, and the next step sleeps for both.
void WebHost::sleep_until_us(std::int64_t t) {
    constexpr std::int64_t kShortestSleepUs = 4000;
    const std::int64_t left = t - now_us();
    if (left >= kShortestSleepUs) {
        qv_js_sleep(static_cast<double>(left) / 1000.0);
        last_turn_us_ = now_us();
    } else {
        give_turn_if_due();
    }
}

LocalTime WebHost::local_time() {
    std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
}

void WebHost::beep() { qv_js_beep(); }

void WebMidiOut::short_msg(std::int32_t, std::uint32_t msg) { qv_js_midi(msg); }

std::optional<BestTable> WebScoreStore::stored(bool at_start) {
    char* text = qv_js_kept_load(at_start ? 1 : 0);
    if (text == nullptr) return std::nullopt;
    std::vector<std::string> lines;
    std::string_view rest(text);
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        lines.emplace_back(rest.substr(0, end));
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    }
    std::free(text);
    try {
        return parse_table_lines(lines);
    } catch (const BadTable& e) {
        std::fprintf(stderr, "quorvindelle: the best 20 kept in this browser do not read back (%s)\n", e.what());
        qv_js_kept_damaged(e.what());
        return std::nullopt;
    }
}

std::optional<BestTable> WebScoreStore::load() {
    const std::optional<BestTable> t = stored(true);
    last_ = t.value_or(BestTable{});
    return t;
}

void WebScoreStore::changed(const BestTable& t) {
    const std::optional<BestTable> now = stored(false);
    const BestTable merged = now ? merge_kept(*now, last_, t) : t;
    std::string text;
    for (const std::string& line : table_lines(merged)) text += line + "\n";
    qv_js_kept_save(text.c_str());
    last_ = t;
}

std::optional<BestTable> WebScoreStore::changed_elsewhere(const BestTable& now) {
    const std::optional<BestTable> kept = stored(false);
    if (!kept || *kept == last_) return std::nullopt;
    const BestTable merged = merge_kept(*kept, last_, now);
    last_ = *kept;
    return merged;
}

void web_program_ended(int status) { qv_js_ended(status); }

}  // namespace qv
