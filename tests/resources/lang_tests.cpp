/*
 * Checks how language files are loaded: which bytes are accepted, which code comes back, and what
 * the tables of entries hold afterwards. Cases with made-up content build a file as a string,
 * write it to a temporary folder and load it from there. Texts are compared as UTF-8, so the
 * checks hold in whatever format Allegro keeps its strings. A load frees what the tables held
 * before, so every table must contain null or owned pointers by then. The files shipped with the
 * program are loaded as well, to show that they are complete.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "resources/lang.h"
#include "tests/allegro_test_env.h"
#include "tests/fifo_reader.h"
#include "tests/temp_dir.h"

namespace {

const auto* const allegro_env = ::testing::AddGlobalTestEnvironment(new AllegroNoDisplay);

// A table that frees whatever it still holds.
struct Table {
  char* entries[LANG_ENTRY_COUNT];
  // The array starts out uninitialised, and both lang_load and lang_free would take stray values
  // for pointers to release.
  Table() { lang_clear(entries); }
  ~Table() { lang_free(entries); }
};

// Numbered by position, so an entry that lands in the wrong slot is noticed.
std::string entry_text(int i) { return "entry " + std::to_string(i); }

// The three header lines and entry_count entries, joined with eol.
std::string language_file(int entry_count, const std::string& eol = "\n",
                          const std::string& version = "beta2") {
  std::string text = "Test language" + eol + "for the tests" + eol + version + eol;
  for (int i = 0; i < entry_count; ++i) text += entry_text(i) + eol;
  return text;
}

// Entry i as UTF-8, whatever the current text format.
std::string utf8_of(const char* entry) {
  char buffer[4096];
  do_uconvert(entry, U_CURRENT, buffer, U_UTF8, sizeof buffer);
  return buffer;
}

class LangLoad : public ::testing::Test {
 protected:
  TempDir dir;
  // Returns lang_load's code unchanged. The table may be full already, which the tests for
  // repeated loading use.
  int load(const std::string& bytes, Table& table) {
    const std::string path = dir.write("test.sarnix_lang", bytes);
    return lang_load(path.c_str(), table.entries);
  }
};

TEST_F(LangLoad, CompleteFileFillsEveryEntry) {
  Table table;
  ASSERT_EQ(load(language_file(LANG_ENTRY_COUNT), table), 0);
  for (int i = 0; i < LANG_ENTRY_COUNT; ++i) {
    ASSERT_NE(table.entries[i], nullptr);
    EXPECT_EQ(utf8_of(table.entries[i]), entry_text(i));
  }
}

// The codes tell how far a load came: -1 for a file that cannot be opened or has fewer than three
// header lines, -2 for a third line that is not exactly beta2, -3 for too few entries. Blank lines
// do not count as header lines. Non-ASCII letters are dropped before the version is compared, so
// "beta2\xc3\xa9" passes as beta2, while "b\xc3\xa9ta2" shrinks to bta2 and fails.
TEST_F(LangLoad, FailureCodes) {
  struct Case {
    const char* what;
    std::string bytes;
    int code;
  } cases[] = {
      {"empty file", "", -1},
      {"two header lines", "one\ntwo\n", -1},
      {"two header lines and blanks", "one\n\n\r\ntwo\r\n\r\n", -1},
      {"wrong version", language_file(LANG_ENTRY_COUNT, "\n", "beta1"), -2},
      {"capital letter", language_file(LANG_ENTRY_COUNT, "\n", "Beta2"), -2},
      {"trailing blank", language_file(LANG_ENTRY_COUNT, "\n", "beta2 "), -2},
      {"non-ASCII letter dropped", language_file(LANG_ENTRY_COUNT, "\n", "b\xc3\xa9ta2"), -2},
      {"85 entries", language_file(LANG_ENTRY_COUNT - 1), -3},
      {"no entries", language_file(0), -3},
      {"87 entries", language_file(LANG_ENTRY_COUNT + 1), 0},
      {"version then a dropped letter", language_file(LANG_ENTRY_COUNT, "\n", "beta2\xc3\xa9"), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Table table;
    EXPECT_EQ(load(c.bytes, table), c.code);
    if (c.code != 0) {
      // A failed load leaves no partial table, even when 85 entries had been read.
      for (char* e : table.entries) EXPECT_EQ(e, nullptr);
    }
  }
  Table table;
  EXPECT_EQ(lang_load((dir.path + "/missing").c_str(), table.entries), -1);
}

// Opening a FIFO for reading normally blocks until a writer comes, which would hang the program.
// This failure also differs from a file that turns out too short: the entries loaded earlier stay.
TEST_F(LangLoad, AFifoFailsAtOnceAndKeepsTheTable) {
  Table table;
  ASSERT_EQ(load(language_file(LANG_ENTRY_COUNT), table), 0);
  // Starts as 0, the code for success, so the -1 checked below can only come from the call.
  int result = 0;
  EXPECT_TRUE(gives_up_on_fifo(dir.file("p.sarnix_lang"),
                               [&](const char* path) { result = lang_load(path, table.entries); }));
  EXPECT_EQ(result, -1);
  ASSERT_NE(table.entries[0], nullptr);
  EXPECT_EQ(utf8_of(table.entries[0]), entry_text(0));
}

TEST_F(LangLoad, FailedLoadFreesWhatTheTableHeld) {
  Table table;
  ASSERT_EQ(load(language_file(LANG_ENTRY_COUNT), table), 0);
  // Reusing a full table: the old entries are released (the leak checker
  // would report them otherwise) and nothing is left behind.
  EXPECT_EQ(load(language_file(10), table), -3);
  for (char* e : table.entries) EXPECT_EQ(e, nullptr);
}

TEST_F(LangLoad, ByteOrderMarkAndLineEndsDoNotMatter) {
  Table plain;
  ASSERT_EQ(load(language_file(LANG_ENTRY_COUNT), plain), 0);
  // In the last variant the byte order mark is the only thing between the lines, so it has to end
  // a line just as CR and LF do. The third variant puts empty lines after every line, and these
  // must not become entries.
  const std::string variants[] = {
      "\xEF\xBB\xBF" + language_file(LANG_ENTRY_COUNT, "\r\n"),
      language_file(LANG_ENTRY_COUNT, "\r"),
      language_file(LANG_ENTRY_COUNT, "\n\n\r\n"),
      "\n\n" + language_file(LANG_ENTRY_COUNT, "\xEF\xBB\xBF"),
  };
  for (const std::string& bytes : variants) {
    Table table;
    ASSERT_EQ(load(bytes, table), 0);
    for (int i = 0; i < LANG_ENTRY_COUNT; ++i)
      EXPECT_EQ(utf8_of(table.entries[i]), utf8_of(plain.entries[i])) << "entry " << i;
  }
}

// Each pair holds the bytes in the file and the text expected from them. A malformed or overlong
// sequence becomes a single question mark, so the three bytes E0 80 AF between x and y give "x?y".
// U+0000 is dropped, as it would end the string early.
TEST_F(LangLoad, EntriesKeepWhatTheFileSays) {
  std::string text = language_file(0);
  const std::vector<std::pair<std::string, std::string>> entries = {
      {"\xC3\x28", "?"},                       // malformed: the 28 goes with it
      {" ", " "},                              // a blank is a text
      {"a\xF0\x9F\x98\x80" "b", "ab"},         // beyond 0xFFFF: dropped
      {"100% &Done", "100% &Done"},            // no escapes
      {"caf\xC3\xA9 \xE2\x82\xAC", "caf\xC3\xA9 \xE2\x82\xAC"},
      {"x\xE0\x80\xAFy", "x?y"},               // overlong
      {std::string("n\0ul", 4), "nul"},       // U+0000 dropped
  };
  for (const auto& e : entries) text += e.first + "\n";
  // Fills up to the required number, since a shorter file would fail with -3.
  for (int i = static_cast<int>(entries.size()); i < LANG_ENTRY_COUNT; ++i) text += "e\n";

  const int formats[] = {U_UTF8, U_UNICODE};
  for (const int format : formats) {
    SCOPED_TRACE(::testing::Message() << "format " << format);
    // Set before the load, because the entries are stored in the format that is current at that
    // time. It is a global setting, so UTF-8 is put back after the loop.
    set_uformat(format);
    Table table;
    ASSERT_EQ(load(text, table), 0);
    for (size_t i = 0; i < entries.size(); ++i)
      EXPECT_EQ(utf8_of(table.entries[i]), entries[i].second) << "entry " << i;
  }
  set_uformat(U_UTF8);
}

TEST(LangTable, ClearForgetsAndShippedFileLoads) {
  char* table[LANG_ENTRY_COUNT];
  // Every slot gets a non-null pointer that was never allocated. lang_clear must overwrite these
  // without freeing them, unlike lang_free.
  for (char*& e : table) e = reinterpret_cast<char*>(&table);
  lang_clear(table);
  for (char* e : table) EXPECT_EQ(e, nullptr);
  // The language file copied next to the program is complete.
  ASSERT_EQ(lang_load(TALVORIC_DEFAULT_LANG, table), 0);
  for (char* e : table) {
    ASSERT_NE(e, nullptr);
    EXPECT_FALSE(utf8_of(e).empty());
  }
  lang_free(table);
  for (char* e : table) EXPECT_EQ(e, nullptr);
}

// Newer files carry further entries after the 86; older ones still load,
// leaving those null, and what comes after the further entries is ignored.
TEST_F(LangLoad, FurtherEntriesAreReadAsFarAsTheFileGoes) {
  // The counts cover none, some, exactly all and more than the table takes. int{} is there because
  // the items of such a list must share one type.
  for (int extra : {0, 1, 3, int{LANG_MORE_COUNT}, LANG_MORE_COUNT + 4}) {
    SCOPED_TRACE(::testing::Message() << extra << " entries after the 86");
    Table table;
    char* more[LANG_MORE_COUNT];
    for (char*& e : more) e = nullptr;
    const std::string path = dir.write("more.sarnix_lang", language_file(LANG_ENTRY_COUNT + extra));
    ASSERT_EQ(lang_load(path.c_str(), table.entries, more), 0);
    EXPECT_EQ(utf8_of(table.entries[LANG_ENTRY_COUNT - 1]), entry_text(LANG_ENTRY_COUNT - 1));
    for (int i = 0; i < LANG_MORE_COUNT; ++i) {
      // With 3 extra entries, more[0] to more[2] hold "entry 86" to "entry 88" and the rest stay
      // null.
      if (i < extra) {
        ASSERT_NE(more[i], nullptr) << i;
        EXPECT_EQ(utf8_of(more[i]), entry_text(LANG_ENTRY_COUNT + i));
      } else {
        EXPECT_EQ(more[i], nullptr) << i;
      }
    }
    // Loading another file replaces them, also with none; a failure leaves
    // none behind.
    const std::string old = dir.write("old.sarnix_lang", language_file(LANG_ENTRY_COUNT));
    ASSERT_EQ(lang_load(old.c_str(), table.entries, more), 0);
    for (char* e : more) EXPECT_EQ(e, nullptr);
    // Fills the second table again, so that the failing load after it has something to release.
    ASSERT_EQ(lang_load(path.c_str(), table.entries, more), 0);
    const std::string short_file = dir.write("short.sarnix_lang", language_file(40));
    EXPECT_EQ(lang_load(short_file.c_str(), table.entries, more), -3);
    for (char* e : more) EXPECT_EQ(e, nullptr);
    // Table's destructor frees only its own entries; this array has no owner and must be released
    // by hand.
    lang_free_more(more);
  }
}

TEST(LangTable, TheShippedFilesHaveEveryFurtherEntry) {
  for (const char* name : {"default.sarnix_lang", "deutsch.sarnix_lang"}) {
    SCOPED_TRACE(name);
    const std::string path = std::string(TALVORIC_DEFAULT_LANG).substr(
                                 0, std::string(TALVORIC_DEFAULT_LANG).find_last_of('/') + 1) +
                             name;
    char* table[LANG_ENTRY_COUNT];
    char* more[LANG_MORE_COUNT];
    lang_clear(table);
    lang_clear_more(more);
    ASSERT_EQ(lang_load(path.c_str(), table, more), 0);
    for (char* e : more) {
      ASSERT_NE(e, nullptr);
      EXPECT_FALSE(utf8_of(e).empty());
    }
    // %d is where printf puts a number, so a translation that lost it would load without complaint
    // but have no place for the count.
    EXPECT_NE(utf8_of(more[LANG_MORE_SKIPPED_MANY]).find("%d"), std::string::npos);
    lang_free(table);
    lang_free_more(more);
  }
}

}  // namespace
