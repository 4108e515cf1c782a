/*
 * Checks how a document's attractors are exported as a C++ fragment that declares one generator,
 * sets its size and adds the attractor lines. The identifier tests pin down how a free-form name
 * becomes a usable variable name. The export tests then compare whole files, look at what return
 * codes and folder contents say after a failure, and finally hand fragments to a real compiler.
 * Exports go to a temporary folder of the test's own, so its listing also reveals stray files.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "document/ca_list.h"
#include "document/code_export.h"
#include "tests/document/default_point.h"
#include "tests/document/file_size_limit.h"
#include "tests/temp_dir.h"

namespace {


// Every keyword and alternative token of C++17.
const char* const kCppKeywords[] = {
    "alignas", "alignof", "and", "and_eq", "asm", "auto", "bitand", "bitor", "bool", "break",
    "case", "catch", "char", "char16_t", "char32_t", "class", "compl", "const", "constexpr",
    "const_cast", "continue", "decltype", "default", "delete", "do", "double", "dynamic_cast",
    "else", "enum", "explicit", "export", "extern", "false", "float", "for", "friend", "goto",
    "if", "inline", "int", "long", "mutable", "namespace", "new", "noexcept", "not", "not_eq",
    "nullptr", "operator", "or", "or_eq", "private", "protected", "public", "register",
    "reinterpret_cast", "return", "short", "signed", "sizeof", "static", "static_assert",
    "static_cast", "struct", "switch", "template", "this", "thread_local", "throw", "true",
    "try", "typedef", "typeid", "typename", "union", "unsigned", "using", "virtual", "void",
    "volatile", "wchar_t", "while", "xor", "xor_eq"};

// Sorted so that comparisons with a literal list do not depend on the order in which names()
// returns the entries.
std::vector<std::string> sorted_names(const TempDir& dir) {
  std::vector<std::string> names = dir.names();
  std::sort(names.begin(), names.end());
  return names;
}

// Characters are replaced one for one, and a leading digit gets an underscore in front: "3d
// gradient!" gains one before the 3, then the space and the "!" each turn into another. An empty
// name falls back to "gradient", since a declaration needs some name.
TEST(CodeIdentifier, NamesBecomeIdentifiers) {
  const struct {
    const char* name;
    const char* id;
  } cases[] = {
      {"3d gradient!", "_3d_gradient_"},
      {"", "gradient"},
      {"Sky-Blue", "Sky_Blue"},
      {"sky", "sky"},
      {"9", "_9"},
      {"_", "_"},
      {"a.b,c;d e", "a_b_c_d_e"},
      {"\xC3\xA9t\xC3\xA9", "__t__"},  // one "_" for every byte that is no letter
      {"^^", "__"},                     // what GUI text becomes for characters beyond ASCII
      // Near misses of keywords stay as they are.
      {"Int", "Int"},
      {"integer", "integer"},
      {"final", "final"},
      {"override", "override"},
      {"main", "main"},
      {"int!", "int_"},  // already no keyword once made an identifier
      {"0int", "_0int"},
  };
  for (const auto& c : cases) EXPECT_EQ(code_identifier(c.name), c.id) << '"' << c.name << '"';
}

// Alternative tokens such as "and" are reserved just like "int", so they need the suffix too:
// "and" becomes "and_".
TEST(CodeIdentifier, KeywordsGetATrailingUnderscore) {
  for (const char* k : kCppKeywords) EXPECT_EQ(code_identifier(k), std::string(k) + "_") << k;
}

// No size is set here, so 320 by 240 is what a new document exports. The point goes in with short
// numbers such as 1.0 and comes out in the list's own form, with eight decimals.
TEST(CodeExport, SkyExampleLineByLine) {
  TempDir dir;
  CA_LIST list;
  ASSERT_EQ(list.add_line(kDefaultPoint), 0);
  ASSERT_EQ(list.export_code("sky", dir.file("sky.cpp").c_str()), 0);
  EXPECT_EQ(dir.read("sky.cpp"),
            "// START of exported gradient generator code\n"
            "GRADIENT_GEN sky;\n"
            "sky.set_w(320);\n"
            "sky.set_h(240);\n"
            "sky.add_ca(\"POINT, ATTRACT, 255, 255, 255, 1.00000000, 1.00000000, 0.50000000, "
            "0.50000000, 0.10000000\");\n"
            "// END of exported gradient generator code\n");
}

TEST(CodeExport, EveryAttractorInListOrderWithTheDocumentSize) {
  TempDir dir;
  CA_LIST list;
  list.set_width(1234);
  list.set_height(7);
  ASSERT_EQ(list.add_line("GLOBAL,ABSORB,1,2,3,-0.25"), 0);
  ASSERT_EQ(list.add_line(kDefaultPoint), 0);
  ASSERT_EQ(list.add_line("POINTE,ATTRACT,9,8,7,1.5,0.5,0.1,0.9,0.3,0.7,-30"), 0);
  ASSERT_EQ(list.export_code("3d gradient!", dir.file("g.cpp").c_str()), 0);
  std::string expected =
      "// START of exported gradient generator code\n"
      "GRADIENT_GEN _3d_gradient_;\n"
      "_3d_gradient_.set_w(1234);\n"
      "_3d_gradient_.set_h(7);\n";
  // Expected lines come from the list itself, so this test covers order, size and the repeated
  // identifier, while the exact number format is pinned by the sky example.
  for (int i = 0; i < 3; ++i) expected += "_3d_gradient_.add_ca(\"" + list.get_line(i) + "\");\n";
  expected += "// END of exported gradient generator code\n";
  EXPECT_EQ(dir.read("g.cpp"), expected);
  // Without these two checks, a list that had reordered its lines would still match its own
  // export.
  EXPECT_EQ(list.get_line(0).rfind("GLOBAL", 0), 0u);
  EXPECT_EQ(list.get_line(2).rfind("POINTE", 0), 0u);
}

TEST(CodeExport, EmptyDocumentWritesNothing) {
  TempDir dir;
  CA_LIST list;
  EXPECT_EQ(list.export_code("sky", dir.file("new.cpp").c_str()), -1);
  EXPECT_TRUE(dir.names().empty());
  // An existing file must survive as well: the refusal has to come before the target is opened for
  // writing.
  dir.write("old.cpp", "kept");
  EXPECT_EQ(list.export_code("sky", dir.file("old.cpp").c_str()), -1);
  EXPECT_EQ(dir.read("old.cpp"), "kept");
}

TEST(CodeExport, FailuresLeaveAnExistingFileAsItWas) {
  TempDir dir;
  CA_LIST list;
  for (int i = 0; i < 50; ++i) ASSERT_EQ(list.add_line(kDefaultPoint), 0);
  const std::string old_text = "// the previous export\n";
  const std::string target = dir.write("old.cpp", old_text);
  std::filesystem::create_directory(dir.file("folder.cpp"));

  {
    // The disk fills up half-way through the fragment.
    FileSizeLimit limit(200);
    // Fifty attractors make a fragment of roughly 5 KB, far beyond the 200 bytes allowed, so
    // writing fails after it has begun. The enclosing block ends the limit before the later
    // exports.
    EXPECT_EQ(list.export_code("sky", target.c_str()), -1);
  }
  EXPECT_EQ(dir.read("old.cpp"), old_text);
  EXPECT_EQ(list.export_code("sky", dir.file("folder.cpp").c_str()), -1);
  EXPECT_EQ(list.export_code("sky", dir.file("no/such/folder.cpp").c_str()), -1);
  EXPECT_EQ(list.export_code("sky", ""), -1);
  if (geteuid() != 0) {  // the superuser may write anything
    // The folder stays writable, so replacing the file by a rename would be permitted; the export
    // must respect the file's own read-only mode.
    chmod(target.c_str(), 0444);
    EXPECT_EQ(list.export_code("sky", target.c_str()), -1);
    chmod(target.c_str(), 0644);
  }
  EXPECT_EQ(dir.read("old.cpp"), old_text);
  // Comparing the whole folder shows that the failed attempts left no temporary file behind.
  EXPECT_EQ(sorted_names(dir), (std::vector<std::string>{"folder.cpp", "old.cpp"}));

  // Overwriting works once nothing is in the way, and keeps the file's mode.
  chmod(target.c_str(), 0640);
  ASSERT_EQ(list.export_code("sky", target.c_str()), 0);
  EXPECT_EQ(dir.read("old.cpp").rfind("// START", 0), 0u);
  struct stat st;
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also carries.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(sorted_names(dir), (std::vector<std::string>{"folder.cpp", "old.cpp"}));
}

TEST(CodeExport, FragmentCompilesForEveryKindOfName) {
  if (std::system("command -v c++ >/dev/null 2>&1") != 0) GTEST_SKIP() << "no C++ compiler";
  TempDir dir;
  CA_LIST list;
  ASSERT_EQ(list.add_line(kDefaultPoint), 0);
  ASSERT_EQ(list.add_line("GLOBAL,ABSORB,1,2,3,-0.25"), 0);
  std::vector<std::string> names = {"3d gradient!", "", "Sky-Blue", "sky", "Int", "9"};
  names.insert(names.end(), std::begin(kCppKeywords), std::end(kCppKeywords));

  // A stand-in for the generator library, then one function per export.
  std::string program =
      "struct GRADIENT_GEN { void set_w(int) {} void set_h(int) {} void add_ca(const char*) {} "
      "};\n";
  for (size_t i = 0; i < names.size(); ++i) {
    // Files are numbered because the names under test may be empty or hold spaces.
    const std::string file = "f" + std::to_string(i) + ".cpp";
    ASSERT_EQ(list.export_code(names[i].c_str(), dir.file(file).c_str()), 0) << names[i];
    // A function body makes the fragment's statements legal and gives each variable its own scope.
    program += "void export_" + std::to_string(i) + "() {\n" + dir.read(file) + "}\n";
  }
  dir.write("program.cpp", program);
  // Only syntax and types are checked, so no main or linking is needed; compiler messages go to a
  // file that the assertion prints on failure.
  const std::string command = "c++ -std=c++17 -fsyntax-only '" + dir.file("program.cpp") +
                              "' 2>'" + dir.file("errors.txt") + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << dir.read("errors.txt");
}

}  // namespace
