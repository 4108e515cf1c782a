// Numbers keep the decimal point under a comma locale. The library switches
// the process to the user's locale when the keyboard starts; this program
// runs as a German user would, with the keyboard installed.
#include <allegro.h>
#include <gtest/gtest.h>
#include <locale.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "app/app_init.h"
#include "document/ca_list.h"
#include "model/ca_point.h"
#include "tests/temp_dir.h"
#include "tests/xvfb_allegro_env.h"

namespace {

// Before the environment below starts the library and its keyboard.
const bool german_user = setenv("LC_ALL", "de_DE.UTF-8", 1) == 0;

const auto* const xvfb_env = ::testing::AddGlobalTestEnvironment(new XvfbAllegro);

std::string printed_half() {
  char text[16];
  std::snprintf(text, sizeof text, "%.1f", 0.5);
  return text;
}

class CommaLocale : public ::testing::Test {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_XVFB();
    ASSERT_TRUE(german_user);
    // The trap is set: the keyboard put the process into the German locale.
    ASSERT_EQ(printed_half(), "0,5") << "the de_DE.UTF-8 locale is missing (scripts/setup.sh makes it)";
  }
};

TEST_F(CommaLocale, ProjectsLoadWithTheirFractions) {
  TempDir dir;
  const std::string path = dir.write(
      "p.mivo", "\xEF\xBB\xBFname\r\ndesc\r\n320\r\n240\r\n"
                "POINT,ATTRACT, 255,128,0, 0.75000000,2.50000000, 0.25000000,0.12500000, 0.10000000\r\n");
  CA_LIST document;
  ASSERT_EQ(document.load(path.c_str()), 0);
  ASSERT_EQ(document.count(), 1);
  auto* point = static_cast<CA_POINT*>(document.get(0));
  EXPECT_EQ(point->get_strength(), 0.75);
  EXPECT_EQ(point->get_exponent(), 2.5);
  EXPECT_EQ(point->get_pos_x(), 0.25);
  EXPECT_EQ(point->get_pos_y(), 0.125);
  EXPECT_EQ(point->get_size(), 0.1);
  // And the next save writes them back unchanged.
  ASSERT_EQ(document.save(dir.file("again.mivo").c_str()), 0);
  std::ifstream in(dir.file("again.mivo"), std::ios::binary);
  const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(saved.find("0.75000000, 2.50000000, 0.25000000, 0.12500000, 0.10000000"),
            std::string::npos)
      << saved;
}

TEST_F(CommaLocale, FieldsReadAndWriteThePointOnceTheEditorKeepsIt) {
  keep_point_decimals();
  EXPECT_EQ(printed_half(), "0.5");
  char text[64], format[16];
  std::memset(text, 0, sizeof text);
  uszprintf(text, sizeof text, uconvert_ascii("%.8f", format), 0.5);
  char ascii[32];
  EXPECT_STREQ(uconvert_toascii(text, ascii), "0.50000000");
  char half[32];
  EXPECT_EQ(ustrtod(uconvert_ascii("0.5", half), nullptr), 0.5);
}

}  // namespace
