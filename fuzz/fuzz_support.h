// Shared helpers of the fuzz targets: one private temporary folder per
// process, removed at exit, and whole-file reads and writes.
//
// Each target writes its input into the folder and removes what it wrote
// before returning, so a run that is stopped by a crash leaves at most an
// empty folder behind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// The process's own folder (created on first use under $TMPDIR or /tmp).
const std::string& temp_dir();
// temp_dir() + "/" + name.
std::string temp_file(const char* name);

// Writes size bytes to path, replacing it; aborts when that fails, since a
// target that cannot write its input tests nothing.
void write_file(const std::string& path, const uint8_t* data, size_t size);
// The whole file; aborts when it cannot be read.
std::string read_file(const std::string& path);
// Removes every file in temp_dir().
void clean_temp_dir();

// Reports a broken promise of the code under test and aborts, so that the
// fuzzer records the input.
[[noreturn]] void fail(const char* what);

// Does nothing the compiler may leave out: a branch that ends here makes
// valgrind look at the values it was taken on.
void keep_going();

}  // namespace fuzz
