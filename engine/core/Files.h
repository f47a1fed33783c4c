// The user data folder, read-only packaged files, and atomic writes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// The user data folder with a trailing '/': env QUILLORY_USER_DIR when set (tests), else SDL's preference
// path for "quillory". Created when missing.
std::string user_dir();
// user_dir() + name.
std::string user_path(std::string_view name);
// A packaged read-only file: the first existing of <exe dir>/rel, <exe dir>/../rel, ... up to the root,
// then <source dir>/rel. When none exists, the source-tree path (reading it then fails).
std::string data_path(std::string_view rel);
// The folder holding the running executable, with a trailing '/'.
std::string exe_dir();

// Whole file; nullopt when missing, unreadable, not a regular file or larger than max_bytes.
std::optional<std::string> read_file(const std::string& path, size_t max_bytes = size_t(1) << 30);
// Writes a temporary file in the same folder, flushes and fsyncs it, renames it over path and fsyncs the
// folder. On any failure the temporary file is removed, the old file stays intact and false is returned.
// owner_only creates the file with mode 0600.
bool write_atomic(const std::string& path, std::string_view data, bool owner_only = false);
// Renames a corrupt file to path + ".corrupt-<unix>" (with "-2", "-3", ... when that name is taken; an
// existing file is never overwritten). Returns the new name, "" on failure. `why` replaces "corrupt"
// for a file set aside for another reason.
std::string keep_aside(const std::string& path, const char* why = "corrupt");
// True when the file is gone afterwards (also when it never existed).
bool remove_file(const std::string& path);
bool file_exists(const std::string& path);
// mkdir -p; true when the folder exists afterwards.
bool make_dirs(const std::string& path);

// Tests: make write_atomic fail after `bytes` bytes of the temporary file are written (negative = off).
void set_write_fault_after(int64_t bytes);

}  // namespace engine
