// The settings file and the kept table on Windows, until their Windows forms
// (%APPDATA%\Quorvindelle\, UTF-16 paths, a file lock, an atomic replace) are
// written: this is where they plug in. Until then the Windows game reads no
// settings, writes none, and --keep-best keeps nothing; it plays as the game
// does without a settings file. The build takes settings.cpp, kept_store.cpp
// and files.cpp instead of this file once they build for Windows.

#include "app/kept_store.h"
#include "app/settings.h"

namespace qv {

std::string settings_path() { return {}; }

void SettingsFile::apply_to(Options&) {}

bool SettingsFile::set(std::string_view, const std::string&) { return false; }

std::string kept_folder() { return {}; }

FileScoreStore::FileScoreStore(std::string folder) : folder_(std::move(folder)) {}

std::optional<BestTable> FileScoreStore::load() { return std::nullopt; }

void FileScoreStore::changed(const BestTable&) {}

}  // namespace qv
