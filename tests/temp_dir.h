// A fresh folder for one test's files, removed with everything in it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

struct TempDir {
  std::string path;

  TempDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "talvoric-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path = pattern;
    EXPECT_FALSE(path.empty()) << "cannot create a temporary folder";
  }
  ~TempDir() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  std::string file(const std::string& name) const { return path + "/" + name; }

  // Writes bytes to the named file and returns its path.
  std::string write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(file(name), std::ios::binary);
    out << bytes;
    return file(name);
  }

  // The whole named file; empty when it cannot be read.
  std::string read(const std::string& name) const {
    std::ifstream in(file(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // The names of the files in the folder.
  std::vector<std::string> names() const {
    std::vector<std::string> result;
    for (const auto& e : std::filesystem::directory_iterator(path))
      result.push_back(e.path().filename().string());
    return result;
  }
};
