// What every window does the same way: which keys the window keeps for
// itself (and which go to the game), the zoom their steps reach, what the
// settings file is told, and the screenshot's file name.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "backends/sdl/window_settings.h"

namespace qv {
namespace {

TEST(WindowKeys, TheWindowKeepsOnlyItsOwnKeys) {
    struct Case {
        WindowKey key;
        bool ctrl, alt;
        WindowAction want;
    };
    const Case cases[] = {
        {WindowKey::F11, false, false, WindowAction::Fullscreen},
        {WindowKey::F11, true, true, WindowAction::Fullscreen},
        {WindowKey::Enter, false, true, WindowAction::Fullscreen},
        // Enter alone and Ctrl+Alt+Enter are the game's.
        {WindowKey::Enter, false, false, WindowAction::ToGame},
        {WindowKey::Enter, true, true, WindowAction::ToGame},
        {WindowKey::Enter, true, false, WindowAction::ToGame},
        {WindowKey::Plus, true, true, WindowAction::ZoomIn},
        {WindowKey::Minus, true, true, WindowAction::ZoomOut},
        // Plus and Minus with only one of the two are typed characters.
        {WindowKey::Plus, true, false, WindowAction::ToGame},
        {WindowKey::Plus, false, true, WindowAction::ToGame},
        {WindowKey::Minus, false, false, WindowAction::ToGame},
        {WindowKey::F12, false, false, WindowAction::Screenshot},
        {WindowKey::F12, true, false, WindowAction::Screenshot},
        {WindowKey::Other, true, true, WindowAction::ToGame},
    };
    for (const Case& c : cases)
        EXPECT_EQ(window_action(c.key, c.ctrl, c.alt), c.want)
            << "key " << int(c.key) << " ctrl " << c.ctrl << " alt " << c.alt;
}

TEST(WindowKeys, OnlyTheZoomKeysStepTheZoom) {
    EXPECT_DOUBLE_EQ(zoom_after(WindowAction::ZoomIn, 1, 3, Scaling::Sharp), 1.5);
    EXPECT_DOUBLE_EQ(zoom_after(WindowAction::ZoomOut, 1.5, 3, Scaling::Sharp), 1);
    EXPECT_DOUBLE_EQ(zoom_after(WindowAction::ZoomIn, 1, 3, Scaling::Integer), 2);
    // At the largest that fits the step up stays.
    EXPECT_DOUBLE_EQ(zoom_after(WindowAction::ZoomIn, 1.67, 1.67, Scaling::Sharp), 1.67);
    for (WindowAction a : {WindowAction::ToGame, WindowAction::Fullscreen, WindowAction::Screenshot})
        EXPECT_DOUBLE_EQ(zoom_after(a, 1.5, 3, Scaling::Sharp), 1.5);
}

TEST(WindowKeys, TheSettingsFileHearsWhatChangedAndNothingElse) {
    std::vector<std::string> heard;
    const WindowChanged changed = [&](std::string_view key, const std::string& value) {
        heard.push_back(std::string(key) + "=" + value);
    };
    tell_change(changed, WindowAction::Fullscreen, true, 1.5, 1.5);
    tell_change(changed, WindowAction::Fullscreen, false, 1.5, 1.5);
    tell_change(changed, WindowAction::ZoomIn, false, 1.5, 2);
    tell_change(changed, WindowAction::ZoomIn, false, 1.67, 1.67);  // at the largest: nothing changed
    tell_change(changed, WindowAction::ZoomOut, false, 1.5, 1.25);
    tell_change(changed, WindowAction::Screenshot, false, 1, 1);
    EXPECT_EQ(heard, (std::vector<std::string>{"fullscreen=yes", "fullscreen=no", "zoom=2", "zoom=1.25"}));
    tell_change({}, WindowAction::ZoomIn, false, 1, 2);  // nobody to tell: nothing happens
}

TEST(WindowKeys, ScreenshotsAreNamedByTheTimeAndNeverReplaceOne) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "qv_window_keys_test";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 19;
    t.tm_hour = 14;
    t.tm_min = 5;
    t.tm_sec = 2;
    const std::filesystem::path first = screenshot_path(dir, t);
    EXPECT_EQ(first.filename().string(), "quorvindelle-2026-12-19-140502.png");
    std::ofstream(first).put('x');
    const std::filesystem::path second = screenshot_path(dir, t);
    EXPECT_EQ(second.filename().string(), "quorvindelle-2026-12-19-140502-2.png");
    std::ofstream(second).put('x');
    EXPECT_EQ(screenshot_path(dir, t).filename().string(), "quorvindelle-2026-12-19-140502-3.png");
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace qv
