// The Windows window's keys and text: special keys give the codes of the key
// vocabulary as the Linux window's do (the keypad with Num Lock off arrives
// as the keys it is labelled with), character keys give nothing on key-down,
// and typed or input-method text becomes CP932 bytes, characters the code
// page lacks dropped.
#include <gtest/gtest.h>

#include <string>

#include "backends/win32/win32_host.h"
#include "console/keys.h"

namespace qv {
namespace {

TEST(Win32Keys, SpecialKeysGiveTheVocabularysCodes) {
    struct Case {
        unsigned vk;
        bool shift, ctrl;
        int code;
    };
    // Virtual-key codes as Windows numbers them.
    const Case cases[] = {
        {0x0D, false, false, key::Enter},     {0x08, false, false, key::Backspace}, {0x09, false, false, key::Tab},
        {0x1B, false, false, key::Esc},       {0x27, false, false, key::Right},     {0x25, false, false, key::Left},
        {0x26, false, false, key::Up},        {0x28, false, false, key::Down},      {0x24, false, false, key::Home},
        {0x24, true, false, key::ShiftHome},  {0x0C, false, false, key::Clear},     {0x23, false, false, key::End},
        {0x21, false, false, key::PageUp},    {0x22, false, false, key::PageDown},  {0x2D, false, false, key::Insert},
        {0x2E, false, false, key::Delete},    {'C', false, true, key::CtrlC},
        // Arrows, Enter and the rest keep their codes whatever the modifiers.
        {0x27, true, true, key::Right},       {0x0D, false, true, key::Enter},
        // Character keys arrive as text; function keys and modifiers alone give nothing.
        {'C', false, false, -1},              {'A', true, false, -1},               {0x70, false, false, -1},
        {0x10, false, false, -1},             {0x11, false, false, -1},             {0xE5, false, false, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(win32_key_code(c.vk, c.shift, c.ctrl), c.code) << "vk 0x" << std::hex << c.vk;
}

TEST(Win32Keys, TextBecomesCp932AndWhatItLacksIsDropped) {
    struct Case {
        std::wstring text;
        std::string cp932;
    };
    const Case cases[] = {
        {L"Ko", "Ko"},
        {L"\u65e5\u672c", "\x93\xfa\x96\x7b"},           // 日本
        {L"\uff76", "\xb6"},                             // half-width katakana ka
        {L"a\u00e9b", "ab"},                             // é: not in CP932
        {L"\U0001F600x", "x"},                           // a pair of surrogates: not in CP932
        {std::wstring(1, wchar_t(0xD800)) + L"y", "y"},  // a lone surrogate
        {L"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(win32_text_to_cp932(c.text.data(), static_cast<int>(c.text.size())), c.cp932);
}

}  // namespace
}  // namespace qv
