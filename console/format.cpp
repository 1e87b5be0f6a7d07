#include "console/format.h"

#include <cmath>
#include <cstdio>

#include "console/cp932.h"

namespace qv {
namespace {

bool at(std::string_view f, std::size_t i, char c) { return i < f.size() && f[i] == c; }
bool lead_at(std::string_view f, std::size_t i) {
    return i + 1 < f.size() && is_lead_byte(static_cast<std::uint8_t>(f[i]));
}

bool is_text_field_start(std::string_view f, std::size_t i) { return at(f, i, '@') || at(f, i, '&') || at(f, i, '!'); }

bool is_number_field_start(std::string_view f, std::size_t i) {
    if (at(f, i, '#')) return true;
    if (at(f, i, '*')) return at(f, i + 1, '*');
    if (at(f, i, '\\')) return at(f, i + 1, '\\');
    if (at(f, i, '+') || at(f, i, '.')) return at(f, i + 1, '#');
    return false;
}

// The extent of a number field: an optional leading plus, optional "**"
// (asterisk fill), optional "\\" (currency sign), digits with optional
// thousands commas, and an optional point with decimal digits. A comma counts
// as part of the field only between digit positions.
std::size_t number_field_length(std::string_view f, std::size_t i) {
    std::size_t j = i;
    if (at(f, j, '+')) ++j;
    if (at(f, j, '*') && at(f, j + 1, '*')) j += 2;
    if (at(f, j, '\\') && at(f, j + 1, '\\')) j += 2;
    while (at(f, j, '#') || (at(f, j, ',') && j > i && (at(f, j + 1, '#') || at(f, j + 1, '.')))) ++j;
    if (at(f, j, '.')) {
        ++j;
        while (at(f, j, '#')) ++j;
    }
    return j - i;
}

std::size_t field_length(std::string_view f, std::size_t i) {
    if (is_text_field_start(f, i)) return 1;
    if (is_number_field_start(f, i)) return number_field_length(f, i);
    return 0;
}

void append_char(std::string_view f, std::size_t& i, std::string& out) {
    const std::size_t n = lead_at(f, i) ? 2 : 1;
    out.append(f.substr(i, n));
    i += n;
}

// Copies literal characters up to the next field; false when the format ends
// first. A double-byte character is copied whole, so its trail byte is never
// taken for a field.
bool copy_literals(UsingCursor& cur, int column, std::string& out) {
    const std::string_view f = cur.format;
    while (cur.pos < f.size()) {
        if (field_length(f, cur.pos) > 0) return true;
        if (f[cur.pos] == '_' && cur.pos + 1 < f.size()) {
            ++cur.pos;
            append_char(f, cur.pos, out);
        } else if (f[cur.pos] == '\t') {
            const int col = static_cast<int>((column + out.size()) % kCols);
            out.append(static_cast<std::size_t>(8 - col % 8), ' ');
            ++cur.pos;
        } else {
            append_char(f, cur.pos, out);
        }
    }
    return false;
}

std::string group_thousands(const std::string& digits) {
    std::string out;
    for (std::size_t k = 0; k < digits.size(); ++k) {
        if (k > 0 && (digits.size() - k) % 3 == 0) out += ',';
        out += digits[k];
    }
    return out;
}

std::string format_text(char kind, std::string_view text) {
    if (kind != '!') return std::string(text);
    if (text.empty()) return " ";
    return std::string(text.substr(0, lead_at(text, 0) ? 2 : 1));
}

}  // namespace

std::string format_number(std::string_view field, double value) {
    const bool plus = at(field, 0, '+');
    const bool stars = field.find("**") != std::string_view::npos;
    const bool currency = field.find("\\\\") != std::string_view::npos;
    const std::size_t point = field.find('.');
    const bool comma = field.substr(0, point).find(',') != std::string_view::npos;
    const int decimals = point == std::string_view::npos ? 0 : static_cast<int>(field.size() - point - 1);
    const bool int_digits = field.substr(0, point).find('#') != std::string_view::npos;

    // Beyond 40 decimals a double has nothing left to show; the field keeps its width.
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.*f", decimals < 40 ? decimals : 40, std::fabs(value));
    std::string text = buf;
    const bool neg = value < 0 && text.find_first_not_of("0.") != std::string::npos;
    const std::size_t dot = text.find('.');
    std::string whole = text.substr(0, dot);
    const std::string frac = dot == std::string::npos ? "" : text.substr(dot);
    if (comma) whole = group_thousands(whole);
    if (whole == "0" && !int_digits && point != std::string_view::npos) whole.clear();
    std::string digits = (currency ? "\\" : "") + whole + (point != std::string_view::npos && frac.empty() ? "." : frac);

    const std::string sign = plus ? (neg ? "-" : "+") : (neg ? "-" : "");
    const std::string body = sign + digits;
    // A number wider than its field shows a percent sign, then the sign
    // position (a blank for a positive number) and all of its digits.
    if (body.size() > field.size()) return "%" + (sign.empty() ? std::string(" ") : sign) + digits;
    return std::string(field.size() - body.size(), stars ? '*' : ' ') + body;
}

int format_item(UsingCursor& cur, const UsingItem& item, int column, std::string& out) {
    if (cur.pos >= cur.format.size()) cur.pos = 0;
    if (!copy_literals(cur, column, out)) return kErrIllegalCall;
    const std::size_t len = field_length(cur.format, cur.pos);
    const std::string_view field = cur.format.substr(cur.pos, len);
    const bool text_field = is_text_field_start(cur.format, cur.pos);
    if (text_field != item.is_text) return kErrTypeMismatch;
    out += text_field ? format_text(field[0], item.text) : format_number(field, item.number);
    cur.pos += len;
    copy_literals(cur, column, out);
    return 0;
}

void Console::PRINTUSING(std::string_view format, std::initializer_list<UsingItem> items, bool newline) {
    UsingCursor cur{format};
    for (const UsingItem& item : items) {
        std::string out;
        const int err = format_item(cur, item, s_.col, out);
        if (err != 0) error(err);
        write_text(out);
    }
    if (newline) line_break();
}

// The blanks that bring the cursor to column n; a column left of the cursor
// starts a new row first.
std::string Console::TAB(double n) {
    const std::int64_t col = to_index(n);
    if (col < 0 || col > 255) error(kErrIllegalCall);
    if (col < s_.col) {
        line_break();
        return std::string(static_cast<std::size_t>(col), ' ');
    }
    return std::string(static_cast<std::size_t>(col - s_.col), ' ');
}

}  // namespace qv
