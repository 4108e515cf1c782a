// The written form of attractor lines and project files is stable: writing
// may change a value once (an angle of 359.999999999 is written as
// 360.00000000 and reads back as 0, which draws the same picture), but what
// was written once reads back and is written again unchanged, byte for
// byte. The fuzz targets check the same for any input; these are the edges
// of the number formats they lean on.
#include <gtest/gtest.h>

#include <string>

#include "document/ca_list.h"
#include "tests/temp_dir.h"

namespace {

// Lines at the edges of the number formats: angles next to a full turn,
// values that round up when written, the extremes of doubles, hexadecimal
// and octal integers, and values no canvas can use.
const char* const kLines[] = {
    "POINTE,ATTRACT,1,2,3,0.5,2,0.1,0.2,0.3,0.4,359.999999999",
    "POINTE,ATTRACT,1,2,3,0.5,2,0.1,0.2,0.3,0.4,-0.000000001",
    "POINTE,ABSORB,1,2,3,0.5,2,0.1,0.2,0.3,0.4,719.9999999999",
    "BAR,ATTRACT,1,2,3,0.5,2,0.1,0.2,359.999999999,0.3",
    "BAR,ATTRACT,1,2,3,0.5,2,0.1,0.2,-359.9999999999,0.3",
    "ELLIPSE,ATTRACT,1,2,3,0.5,2,0.1,0.2,0.3,0.4,359.999999999,0.05",
    "ELLIPSEP,ATTRACT,1,2,3,0.5,2,0.1,0.2,0.3,0.4,-1e-12,0.05",
    "POLYNOMIAL,ATTRACT,1,2,3,0.5,2,0.1,0.2,0.125,359.999999999,0.1,TOCURVE,1,2,3",
    "POLYNOMIAL,ABSORB,1,2,3,0.5,2,0.1,0.2,0.125,0,0.1,TOFUNCTIONVALUE,2,1e308,-4.9e-324,nan",
    "POINT,ABSORB,0,128,255,0.999999999,2.5,-0.5,1.5,3",
    "POINT,ATTRACT,255,255,255,1e-320,1,0.5,0.5,0.1",
    "GLOBAL,ATTRACT,1e99,-1e99,0x7fffffff,nan",
    "GLOBAL,ATTRACT,010,0x10,-0,-0.0",
    "HBAR,ABSORB,255,255,255,inf,-1,1e308,-1e308",
    "VBAR,ATTRACT,1,2,3,-inf,0.5,0.000000005,0.5",
    "CIRCLE,ATTRACT,255,255,255,1,1,0.5,0.5,-1e9,1e300",
    "CIRCLEF,ABSORB,255,255,255,1,-1,0.5,0.5,0,0",
};

// The line a document holding only line writes for it; empty when the line
// is refused.
std::string written_form(const std::string& line) {
  CA_LIST list;
  if (list.add_line(line) != 0) return std::string();
  return list.get_line(0);
}

TEST(WrittenForm, AWrittenLineIsWrittenAgainUnchanged) {
  for (const char* line : kLines) {
    const std::string first = written_form(line);
    ASSERT_FALSE(first.empty()) << line;
    const std::string second = written_form(first);
    ASSERT_FALSE(second.empty()) << "the written form of " << line << " does not read back";
    EXPECT_EQ(written_form(second), second) << line;
  }
}

TEST(WrittenForm, FromTheSecondSaveOnAProjectFileIsWrittenByteForByte) {
  TempDir dir;
  CA_LIST list;
  list.set_name(u"edges\u00e9");
  list.set_description(u"of the number formats");
  list.set_width(64);
  list.set_height(48);
  for (const char* line : kLines) ASSERT_EQ(list.add_line(line), 0) << line;
  ASSERT_EQ(list.save(dir.file("first.mivo").c_str()), 0);

  CA_LIST again;
  ASSERT_EQ(again.load(dir.file("first.mivo").c_str()), 0);
  EXPECT_EQ(again.get_skipped_lines(), 0);
  EXPECT_EQ(again.count(), list.count());
  ASSERT_EQ(again.save(dir.file("second.mivo").c_str()), 0);

  CA_LIST third;
  ASSERT_EQ(third.load(dir.file("second.mivo").c_str()), 0);
  ASSERT_EQ(third.save(dir.file("third.mivo").c_str()), 0);
  EXPECT_EQ(dir.read("third.mivo"), dir.read("second.mivo"));
  EXPECT_GT(dir.read("second.mivo").size(), 500u);
}

}  // namespace
