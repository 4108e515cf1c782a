#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "document/ca_list.h"
#include "document/replace_file.h"
#include "model/ca_polynomial.h"
#include "document/text_lines.h"
#include "tests/document/default_point.h"
#include "tests/document/file_size_limit.h"
#include "tests/fifo_reader.h"
#include "tests/temp_dir.h"

namespace {

const std::string kBom = "\xEF\xBB\xBF";

std::vector<std::string> lines_of(const CA_LIST& list) {
  std::vector<std::string> out;
  for (int i = 0; list.get(i) != nullptr; ++i) out.push_back(list.get_line(i));
  return out;
}

// Everything a project file carries, for comparing two documents.
struct Snapshot {
  std::u16string name, description;
  int width, height;
  std::vector<std::string> lines;
  explicit Snapshot(const CA_LIST& l)
      : name(l.get_name()), description(l.get_description()), width(l.get_width()),
        height(l.get_height()), lines(lines_of(l)) {}
  bool operator==(const Snapshot& o) const {
    return name == o.name && description == o.description && width == o.width &&
           height == o.height && lines == o.lines;
  }
};

class ProjectFile : public ::testing::Test {
 protected:
  TempDir dir;
  // Writes bytes to a file and loads it.
  int load_bytes(CA_LIST& list, const std::string& bytes) {
    return list.load(dir.write("in.mivo", bytes).c_str());
  }
};

TEST_F(ProjectFile, SavedDefaultDocumentByteForByte) {
  CA_LIST list;
  ASSERT_EQ(list.add_line(kDefaultPoint), 0);
  ASSERT_EQ(list.save(dir.file("p.mivo").c_str()), 0);
  EXPECT_EQ(dir.read("p.mivo"), kBom + "...\r\n...\r\n320\r\n240\r\n"
                                       "POINT, ATTRACT, 255, 255, 255, 1.00000000, 1.00000000, "
                                       "0.50000000, 0.50000000, 0.10000000\r\n");

  CA_LIST empty;
  empty.set_name(u"");
  empty.set_description(u"");
  empty.set_width(7);
  ASSERT_EQ(empty.save(dir.file("e.mivo").c_str()), 0);
  EXPECT_EQ(dir.read("e.mivo"), kBom + ".\r\n.\r\n7\r\n240\r\n");
  EXPECT_EQ(empty.get_name(), u".");  // the document says what the file says
  EXPECT_EQ(empty.get_description(), u".");
}

TEST_F(ProjectFile, RoundTripKeepsEveryField) {
  CA_LIST list;
  list.set_name(u"Sunset \u00fcber \u6771\u4eac \u20ac");
  list.set_description(u" leading and trailing blanks ");
  list.set_width(1234);
  list.set_height(77);
  ASSERT_EQ(list.add_line("GLOBAL,ABSORB,1,2,3,-0.25"), 0);
  ASSERT_EQ(list.add_line(kDefaultPoint), 0);
  ASSERT_EQ(list.add_line("POINTE,ATTRACT,9,8,7,1.5,0.5,0.1,0.9,0.3,0.7,-30"), 0);
  ASSERT_EQ(list.add_line("POINT,ABSORB,0,128,255,1e-3,2.5,-0.5,1.5,3"), 0);
  const std::string path = dir.file("round.mivo");
  ASSERT_EQ(list.save(path.c_str()), 0);

  CA_LIST loaded;
  loaded.add_line(kDefaultPoint);  // replaced by the load
  ASSERT_EQ(loaded.load(path.c_str()), 0);
  EXPECT_TRUE(Snapshot(loaded) == Snapshot(list));
  EXPECT_EQ(loaded.count(), 4);
  // Saving what was loaded gives the same bytes.
  ASSERT_EQ(loaded.save(dir.file("again.mivo").c_str()), 0);
  EXPECT_EQ(dir.read("again.mivo"), dir.read("round.mivo"));
}

TEST_F(ProjectFile, LineEndsBlankLinesAndTheByteOrderMark) {
  const std::vector<std::string> lines = {"Name", "Text", "320", "240", kDefaultPoint,
                                          "GLOBAL,ATTRACT,1,2,3,1.0"};
  auto join = [&](const std::string& eol, const std::string& between) {
    std::string s;
    for (const auto& l : lines) s += l + eol + between;
    return s;
  };
  CA_LIST reference;
  ASSERT_EQ(load_bytes(reference, kBom + join("\r\n", "")), 0);
  ASSERT_EQ(reference.count(), 2);
  const std::string variants[] = {
      join("\n", ""), join("\r", ""), join("\r\n", "\r\n\n"), kBom + join("\n", "\r\r"),
      join("\r\n", "").substr(0, join("\r\n", "").size() - 2),  // no final line end
  };
  for (const std::string& bytes : variants) {
    SCOPED_TRACE(::testing::PrintToString(bytes));
    CA_LIST list;
    ASSERT_EQ(load_bytes(list, bytes), 0);
    EXPECT_TRUE(Snapshot(list) == Snapshot(reference));
  }
}

TEST_F(ProjectFile, SizeLinesFollowPercentIAndAreStoredAsRead) {
  struct Case {
    const char* text;
    int value;
  } cases[] = {
      {"0x140", 320}, {"0320", 208}, {"320px", 320}, {" 12", 12}, {"+5", 5},
      {"0", 0},       {"-5", -5},    {"70000", 70000}, {"2147483647", 2147483647},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CA_LIST list;
    ASSERT_EQ(load_bytes(list, std::string("n\nd\n") + c.text + "\n" + c.text + "\n"), 0);
    EXPECT_EQ(list.get_width(), c.value);
    EXPECT_EQ(list.get_height(), c.value);
  }
}

TEST_F(ProjectFile, CharactersTheLineReadersDrop) {
  CA_LIST list;
  ASSERT_EQ(load_bytes(list, "a\xF0\x9F\x98\x80z\nd\xC3\xA9sc\n320\n240\n"
                             "GLOBAL,ATTRACT,2\xC3\xA9" "55,0,0,1.0\n"),
            0);
  EXPECT_EQ(list.get_name(), u"az");          // outside the 16-bit range
  EXPECT_EQ(list.get_description(), u"d\u00e9sc");
  ASSERT_EQ(list.count(), 1);
  EXPECT_EQ(list.get(0)->get_r(), 255);       // the letter vanished before parsing
}

TEST_F(ProjectFile, BadHeaderFailsAndBadAttractorLinesAreSkipped) {
  struct Case {
    const char* what;
    std::string bytes;
  } failures[] = {
      {"empty file", ""},
      {"name only", "name\r\n"},
      {"no size lines", "name\r\ndesc\r\n"},
      {"width not a number", "name\r\ndesc\r\nwide\r\n240\r\n"},
      {"height missing", "name\r\ndesc\r\n320\r\n"},
      {"binary", std::string("\x00\xFF\xFE\x01\x80\n\n\x7F", 8)},
  };
  for (const Case& c : failures) {
    SCOPED_TRACE(c.what);
    CA_LIST list;
    list.add_line(kDefaultPoint);
    EXPECT_EQ(load_bytes(list, c.bytes), -1);
    EXPECT_EQ(list.count(), -1);  // the document was cleared first
  }
  CA_LIST missing;
  EXPECT_EQ(missing.load(dir.file("missing.mivo").c_str()), -1);
  EXPECT_EQ(missing.load(dir.path.c_str()), -1);

  // What was read before the failure stays.
  CA_LIST partial;
  EXPECT_EQ(load_bytes(partial, "Kept\r\nAlso\r\nx\r\n"), -1);
  EXPECT_EQ(partial.get_name(), u"Kept");
  EXPECT_EQ(partial.get_description(), u"Also");

  CA_LIST list;
  ASSERT_EQ(load_bytes(list, "n\r\nd\r\n320\r\n240\r\n"
                             "GLOBAL,ATTRACT,1,0,0,1.0\r\n"
                             "point,ATTRACT,1,1,1,1,1,1,1,1\r\n"
                             "POINT,ATTRACT,1,1\r\n"
                             "GLOBAL,ATTRACT,2,0,0,1.0\r\n"
                             "garbage\r\n"),
            0);
  ASSERT_EQ(list.count(), 2);
  EXPECT_EQ(list.get(1)->get_r(), 2);
}

TEST_F(ProjectFile, TheLoadCountsTheAttractorLinesItLeavesOut) {
  const std::string header = "n\r\nd\r\n320\r\n240\r\n";
  const struct {
    const char* what;
    std::string body;
    int result, count, skipped;
  } cases[] = {
      {"all lines parse", "GLOBAL,ATTRACT,1,0,0,1.0\r\n" + std::string(kDefaultPoint) + "\r\n", 0,
       2, 0},
      {"no attractor lines", "", 0, -1, 0},
      {"blank lines are no lines", "\r\n\r\n\n\nGLOBAL,ATTRACT,1,0,0,1.0\r\n\r\n", 0, 1, 0},
      {"some lines do not parse",
       "GLOBAL,ATTRACT,1,0,0,1.0\r\n"
       "point,ATTRACT,1,1,1,1,1,1,1,1\r\n"  // type names are upper case
       "POINT,ATTRACT,1,1\r\n"              // fields missing
       "GLOBAL,ATTRACT,2,0,0,1.0\r\n"
       "garbage\r\n"
       "\xC3\xA9\r\n",                      // nothing left once the letter is dropped
       0, 2, 3},
      {"no line parses", "x\ny\nz\n", 0, -1, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CA_LIST list;
    EXPECT_EQ(load_bytes(list, header + c.body), c.result);
    EXPECT_EQ(list.count(), c.count);
    EXPECT_EQ(list.get_skipped_lines(), c.skipped);
  }

  // The count belongs to the last load: a clean or failed load resets it.
  CA_LIST list;
  ASSERT_EQ(load_bytes(list, header + "a\nb\n"), 0);
  EXPECT_EQ(list.get_skipped_lines(), 2);
  ASSERT_EQ(load_bytes(list, header + "GLOBAL,ATTRACT,1,0,0,1.0\n"), 0);
  EXPECT_EQ(list.get_skipped_lines(), 0);
  ASSERT_EQ(load_bytes(list, header + "a\n"), 0);
  EXPECT_EQ(load_bytes(list, "only a name\n"), -1);
  EXPECT_EQ(list.get_skipped_lines(), 0);
}

TEST_F(ProjectFile, SaveFailingHalfWayLeavesTheOldFileAlone) {
  const std::string old_bytes = kBom + "old\r\nfile\r\n1\r\n1\r\n";
  const std::string target = dir.write("keep.mivo", old_bytes);
  CA_LIST list;
  for (int i = 0; i < 50; ++i) ASSERT_EQ(list.add_line(kDefaultPoint), 0);
  {
    FileSizeLimit limit(300);  // the disk fills up after a few attractor lines
    EXPECT_EQ(list.save(target.c_str()), -1);
  }
  EXPECT_EQ(dir.read("keep.mivo"), old_bytes);
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"keep.mivo"}));
  ASSERT_EQ(list.save(target.c_str()), 0);
  CA_LIST loaded;
  ASSERT_EQ(loaded.load(target.c_str()), 0);
  EXPECT_EQ(loaded.count(), 50);
}

TEST_F(ProjectFile, HugeInputStaysBounded) {
  // One enormous name line: kept up to the line limit, the rest is dropped
  // and the following lines are read as usual.
  std::string bytes(TEXT_LINE_MAX * 16, 'N');
  bytes += "\r\ndesc\r\n320\r\n240\r\nGLOBAL,ATTRACT,1,2,3,1.0" + std::string(TEXT_LINE_MAX * 2, ' ') +
           "\r\n";
  CA_LIST list;
  ASSERT_EQ(load_bytes(list, bytes), 0);
  EXPECT_EQ(list.get_name().size(), TEXT_LINE_MAX);
  EXPECT_EQ(list.get_description(), u"desc");
  EXPECT_EQ(list.count(), 1);

  // Many attractor lines: each costs its own bytes, all are kept.
  std::string many = "n\nd\n1\n1\n";
  for (int i = 0; i < 20000; ++i) many += "GLOBAL ATTRACT 1 1 1 1\n";
  ASSERT_EQ(load_bytes(list, many), 0);
  EXPECT_EQ(list.count(), 20000);
}

// How often a load asked whether to go on, and the call that said no.
int asked = 0;
int stop_at = 0;
bool until_stop() { return ++asked != stop_at; }

// A load asks before every read of the file and every line, so that a
// signal to end stops it however long the file or its lines; a stopped load
// fails and leaves the document empty, and one never stopped loads as
// without asking.
TEST_F(ProjectFile, ALoadAsksToGoOnAndStopsWhenTold) {
  std::string bytes = kBom + std::string(TEXT_LINE_MAX * 64, 'N') + "\r\nd\r\n64\r\n48\r\n";
  for (int i = 0; i < 50; ++i) bytes += std::string(kDefaultPoint) + "\r\n";
  const std::string path = dir.write("in.mivo", bytes);
  CA_LIST plain;
  ASSERT_EQ(plain.load(path.c_str()), 0);

  CA_LIST list;
  asked = 0;
  stop_at = 0;
  ASSERT_EQ(list.load(path.c_str(), until_stop), 0);
  EXPECT_TRUE(Snapshot(list) == Snapshot(plain));
  const int all = asked;
  // Reads of the 4 MiB name and of the lines, and the lines themselves.
  EXPECT_GT(all, 64 + 50);

  for (const int stop : {1, 2, 30, all - 20}) {
    SCOPED_TRACE(stop);
    list.add_line(kDefaultPoint);
    asked = 0;
    stop_at = stop;
    EXPECT_EQ(list.load(path.c_str(), until_stop), -1);
    EXPECT_EQ(list.get(0), nullptr);
    EXPECT_EQ(asked, stop);  // not asked again once told to stop
  }
}

TEST_F(ProjectFile, AFifoFailsTheLoadAtOnceAndEmptiesTheDocument) {
  CA_LIST list;
  list.add_line(kDefaultPoint);
  int result = 0;
  EXPECT_TRUE(gives_up_on_fifo(dir.file("p.mivo"),
                               [&](const char* path) { result = list.load(path); }));
  EXPECT_EQ(result, -1);
  EXPECT_EQ(list.get(0), nullptr);
}

// A polynomial line of the given degree: every coefficient and every
// number field before them is number.
std::string polynomial_line(const std::string& number, uint32_t degree, const char* mode) {
  std::string line = "POLYNOMIAL,ATTRACT,255,255,255";
  for (int i = 0; i < 5; ++i) line += "," + number;  // strength .. x_unit
  line += ",0," + number + "," + mode + "," + std::to_string(degree);
  for (uint32_t i = 0; i <= degree; ++i) line += "," + number;
  return line;
}

TEST_F(ProjectFile, EveryAttractorLineTheWriterGivesLoadsAgain) {
  char widest[CA_NUMBER_TEXT_MAX + 8];
  ASSERT_EQ(std::snprintf(widest, sizeof widest, "%.8f", -DBL_MAX),
            static_cast<int>(CA_NUMBER_TEXT_MAX));
  std::string example = "POLYNOMIAL,ATTRACT,1,1,1,1,1,.5,.5,.1,0,.1,TOCURVE,205,";
  for (int i = 0; i < 206; ++i) example += "1e308,";
  struct Case {
    const char* what;
    std::string line;
  } cases[] = {
      {"a short line of huge coefficients", example},
      {"many zero coefficients", polynomial_line("0", 5500, "TOCURVE")},
      {"the highest degree, every number at its widest",
       polynomial_line(widest, CA_POLYNOMIAL::max_degree, "TOFUNCTIONVALUE")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CA_LIST list;
    ASSERT_EQ(load_bytes(list, "n\nd\n320\n240\n" + c.line + "\n" + kDefaultPoint + "\n"), 0);
    ASSERT_EQ(list.count(), 2);
    const std::string written = list.get_line(0);
    // Only a line longer than the ordinary limit tells anything here.
    EXPECT_GT(written.size(), TEXT_LINE_MAX);
    EXPECT_LE(written.size(), CA_POLYNOMIAL::max_text_size);

    ASSERT_EQ(list.save(dir.file("saved.mivo").c_str()), 0);
    CA_LIST loaded;
    ASSERT_EQ(loaded.load(dir.file("saved.mivo").c_str()), 0);
    EXPECT_EQ(loaded.get_skipped_lines(), 0);
    EXPECT_TRUE(Snapshot(loaded) == Snapshot(list));
  }
}

TEST_F(ProjectFile, FailedSaveLeavesTheOldFileAlone) {
  const std::string old_bytes = kBom + "old\r\nfile\r\n1\r\n1\r\n";
  const std::string target = dir.write("keep.mivo", old_bytes);

  CA_LIST good;
  good.add_line(kDefaultPoint);
  CA_LIST bad;  // a lone surrogate cannot be written: the save fails half way
  bad.add_line(kDefaultPoint);
  bad.set_description(std::u16string(u"x") + char16_t(0xD800));

  EXPECT_EQ(bad.save(target.c_str()), -1);
  EXPECT_EQ(dir.read("keep.mivo"), old_bytes);

  std::filesystem::create_directory(dir.file("folder"));
  EXPECT_EQ(good.save(dir.file("folder").c_str()), -1);
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("folder")));
  EXPECT_EQ(good.save(dir.file("no/such/folder.mivo").c_str()), -1);
  EXPECT_EQ(good.save(""), -1);

  if (geteuid() != 0) {  // the superuser may write anything
    chmod(target.c_str(), 0444);
    EXPECT_EQ(good.save(target.c_str()), -1);
    EXPECT_EQ(dir.read("keep.mivo"), old_bytes);
    chmod(target.c_str(), 0644);
  }

  // No temporary file is left behind by any of them.
  std::vector<std::string> names = dir.names();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"folder", "keep.mivo"}));
}

TEST_F(ProjectFile, SaveFlushesTheFolderOnceTheNewFileIsInPlace) {
  // A power cut after the rename must not leave the folder without either
  // file: the folder's entries are flushed after it, for the folder that
  // holds the file the save replaced (behind a link, the link's target's).
  static std::vector<std::string> synced;
  static std::string watched;
  synced.clear();
  ASSERT_EQ(mkdir(dir.file("real").c_str(), 0700), 0);
  watched = dir.write("real/sky.mivo", "old");
  std::filesystem::create_symlink(watched, dir.file("link.mivo"));
  replace_file_folder_synced = [](const char* folder) {
    std::ifstream in(watched, std::ios::binary);
    const std::string now((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    synced.push_back(std::string(folder) + " " + now.substr(0, 6));
  };
  CA_LIST list;
  list.add_line(kDefaultPoint);
  const int saved = list.save(dir.file("link.mivo").c_str());
  replace_file_folder_synced = nullptr;
  ASSERT_EQ(saved, 0);
  EXPECT_EQ(synced, std::vector<std::string>{dir.file("real") + " " + kBom + "..."});
}

TEST_F(ProjectFile, SaveReplacesTheFileBehindALinkAndKeepsItsMode) {
  const std::string real = dir.write("real.mivo", "old");
  chmod(real.c_str(), 0640);
  std::filesystem::create_symlink(real, dir.file("link.mivo"));
  CA_LIST list;
  list.add_line(kDefaultPoint);
  ASSERT_EQ(list.save(dir.file("link.mivo").c_str()), 0);
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.mivo")));
  EXPECT_EQ(dir.read("real.mivo").substr(0, 6), kBom + "...");
  struct stat st;
  ASSERT_EQ(stat(real.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(ProjectFile, SaveThroughALinkWhoseTargetIsMissingKeepsTheLink) {
  // Each link is saved through while its file does not exist yet; the file
  // appears where the last link of the chain points.
  std::filesystem::create_directory(dir.file("sub"));
  struct Case {
    const char* what;
    std::string link;
    std::string points_to;  // as stored in the link
    std::string file;       // the file that must appear
  } cases[] = {
      {"relative", "rel.mivo", "new-rel.mivo", "new-rel.mivo"},
      {"relative into a folder", "into.mivo", "sub/new-into.mivo", "sub/new-into.mivo"},
      {"absolute", "abs.mivo", dir.file("new-abs.mivo"), "new-abs.mivo"},
      {"from a folder, relative to it", "sub/up.mivo", "../new-up.mivo", "new-up.mivo"},
      {"a chain of two", "chain.mivo", "rel2.mivo", "new-chain.mivo"},
  };
  std::filesystem::create_symlink("new-chain.mivo", dir.file("rel2.mivo"));
  CA_LIST list;
  list.add_line(kDefaultPoint);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::create_symlink(c.points_to, dir.file(c.link));
    ASSERT_EQ(list.save(dir.file(c.link).c_str()), 0);
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file(c.link)));
    EXPECT_EQ(std::filesystem::read_symlink(dir.file(c.link)).string(), c.points_to);
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(dir.file(c.file))));
    EXPECT_EQ(dir.read(c.file).substr(0, 6), kBom + "...");
    CA_LIST loaded;
    ASSERT_EQ(loaded.load(dir.file(c.link).c_str()), 0);
    EXPECT_EQ(loaded.count(), 1);
  }

  // Links that lead nowhere a file could be written: the save fails and
  // leaves the links and the folder as they were.
  std::filesystem::create_symlink("loop-b.mivo", dir.file("loop-a.mivo"));
  std::filesystem::create_symlink("loop-a.mivo", dir.file("loop-b.mivo"));
  std::filesystem::create_symlink("no/such/folder.mivo", dir.file("nowhere.mivo"));
  std::vector<std::string> before = dir.names();
  std::sort(before.begin(), before.end());
  EXPECT_EQ(list.save(dir.file("loop-a.mivo").c_str()), -1);
  EXPECT_EQ(list.save(dir.file("nowhere.mivo").c_str()), -1);
  std::vector<std::string> after = dir.names();
  std::sort(after.begin(), after.end());
  EXPECT_EQ(after, before);
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("loop-a.mivo")));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("nowhere.mivo")));
}

TEST_F(ProjectFile, LineBreakingCharactersInTextsDoNotShiftTheFile) {
  CA_LIST list;
  list.set_name(u"two\r\nlines");
  list.set_description(std::u16string(u"a") + char16_t(0xFEFF) + u'\0' + u"b");
  list.add_line(kDefaultPoint);
  ASSERT_EQ(list.save(dir.file("t.mivo").c_str()), 0);
  CA_LIST loaded;
  ASSERT_EQ(loaded.load(dir.file("t.mivo").c_str()), 0);
  EXPECT_EQ(loaded.get_name(), u"two  lines");
  EXPECT_EQ(loaded.get_description(), u"a  b");
  EXPECT_EQ(loaded.get_width(), 320);
  EXPECT_EQ(loaded.count(), 1);
}

}  // namespace
