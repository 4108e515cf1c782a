/*
 * Gives the fuzz targets a scratch folder and whole-file reads and writes, with failed file
 * operations ending in fail(). The folder belongs to a function-local static, made by the first
 * call that needs its path and shared by later ones.
 */
#include "fuzz/fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

namespace fuzz {

namespace {

// Owns the folder; the destructor runs at exit.
class TempDir {
 public:
  TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") +
                          "/talvoric-fuzz-XXXXXX";
    // mkdtemp overwrites the six X's in place, so it gets a writable, NUL-terminated copy.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) fail("cannot create the temporary folder");
    path_ = buffer.data();
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  // A copy's destructor would delete the folder while the original still uses it.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace

const std::string& temp_dir() {
  static const TempDir dir;
  return dir.path();
}

std::string temp_file(const char* name) { return temp_dir() + "/" + name; }

void write_file(const std::string& path, const uint8_t* data, size_t size) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) fail("cannot create an input file");
  const bool ok = (size == 0 || std::fwrite(data, 1, size, file) == size);
  // Buffered bytes may reach the disk only in fclose, so its result counts too; testing it first
  // closes the file even after a short write.
  if (std::fclose(file) != 0 || !ok) fail("cannot write an input file");
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) fail("cannot read a written file");
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void clean_temp_dir() {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(temp_dir(), ignored)) {
    // Takes subfolders with their contents, but removes a symbolic link without following it.
    std::filesystem::remove_all(entry.path(), ignored);
  }
}

void keep_going() {
  // Volatile accesses must be kept, so the caller's branch cannot be optimised away.
  static volatile int taken = 0;
  taken = taken + 1;
}

void fail(const char* what) {
  std::fprintf(stderr, "talvoric fuzz: %s\n", what);
  std::fflush(stderr);
  std::abort();
}

}  // namespace fuzz
