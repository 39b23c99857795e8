// The Windows build's names under wine, in two code pages: 932 (Japanese,
// where a double-byte character's trail byte may be "\" or a letter) and
// the Western one (ANSI 1252, OEM 437). The log's bytes are read in the OEM
// code page; every name reaches the system wide, never best-fitted to
// another file's.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/reason_line.h"
#include "tests/support/run_command.h"
#include "tests/support/run_quillmar.h"
#include "tests/support/scratch_log.h"
#include "tests/wine/support_wine.h"
#include "tests/wine/wine_files.h"

namespace quillmar::testing {
namespace {

// Wine takes its code pages from the locale. C.UTF-8 is the C library's
// own (OEM 437, ANSI 1252); ja_JP.UTF-8 (932) is made with localedef.
constexpr const char* kWestern = "C.UTF-8";
constexpr const char* kJapanese = "ja_JP.UTF-8";

struct NameCase {
  const char* test_name;
  const char* locale;
  std::string directory;  // where the run starts, in the scratch directory
  std::string log;        // the log's name there, as the file system spells it
  std::string argument;   // empty: the log's short (8.3) name
  std::string received;   // the received path in the log: bytes of the OEM code page
  std::string file;       // the file that path names, from the directory
  std::string bystander;  // another file, which must stay as it is; or none
  int error = 0;          // 0: a completed run
  int step = 0;
};

void PrintTo(const NameCase& c, std::ostream* out) {
  *out << c.test_name;
}

class WineNames : public WineFiles, public ::testing::WithParamInterface<NameCase> {
 protected:
  // LOCPATH for a locale that localedef made here; nothing when the C
  // library has the locale itself. Sets `missing` to why it has not.
  std::optional<std::string> made_locale(const std::string& locale, std::string& missing) {
    if (locale == kWestern) return std::nullopt;
    std::string made = elsewhere / locale;
    Finished defined =
        run_command({"localedef", "-i", locale.substr(0, locale.find('.')), "-f", "UTF-8", made});
    if (!file_exists(made + "/LC_CTYPE"))
      missing = "no " + locale + " for wine: localedef (Debian package locales) gave status " +
                std::to_string(defined.status) + " and made no " + made;
    return elsewhere.path();
  }

  std::string short_name(const std::string& path) {
    Finished said = run_wine_tool({QUILLMAR_SHORT_NAME_PROGRAM, windows_path(path)});
    std::string name = said.output.substr(0, said.output.find_first_of("\r\n"));
    std::size_t separator = name.rfind('\\');
    return said.status == 0 ? name.substr(separator + 1) : "";
  }
};

TEST_P(WineNames, ReachTheFileTheyName) {
  const NameCase& c = GetParam();
  std::string missing;
  std::optional<std::string> locales = made_locale(c.locale, missing);
  if (!missing.empty()) GTEST_SKIP() << missing;
  std::optional<ScopedVariable> locale_path;
  if (locales) locale_path.emplace("LOCPATH", *locales);
  ScopedVariable locale("LC_ALL", c.locale);

  std::string from = c.directory.empty() ? "" : c.directory + "/";
  std::string line = received_line(c.received);
  put(from + c.log, lines({line}));
  put(from + c.file, "contents");
  std::string other = "another log\r\n";
  if (!c.bystander.empty()) put(c.bystander, other);
  std::string argument = c.argument.empty() ? short_name(at(from + c.log)) : c.argument;
  ASSERT_NE(argument, "") << "short_name.exe gave no short name for " << c.log;
  std::string file_directory = at(from + c.file).substr(0, at(from + c.file).rfind('/'));
  std::vector<std::string> beside_the_file = directory_entries(file_directory);

  ProgramRun run = run_in(at(c.directory), {argument});
  bool completed = c.error == 0;
  EXPECT_EQ(run.status, c.error);
  EXPECT_EQ(without_reason(run.errors), completed ? "" : windows_report(c.error, c.step));
  EXPECT_EQ(get(from + c.log), lines({completed ? marked_line(line) : line}));
  EXPECT_EQ(contents(from + "QUILLMAR.LOG"),
            completed ? lines({marked_line(line)}) : "(no such file)");
  EXPECT_EQ(redated(from + c.file), completed);
  EXPECT_EQ(get(from + c.file), "contents");
  EXPECT_EQ(directory_entries(file_directory), beside_the_file);  // nothing created there
  if (!c.bystander.empty()) {
    EXPECT_EQ(get(c.bystander), other);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Wine, WineNames,
    ::testing::Values(
        // ソ is 83 5C: its trail byte is the byte of "\".
        NameCase{"LogWhoseTrailByteIsABackslash", kJapanese, "", "ソ.LOG", "ソ.LOG", "in\\a.txt",
                 "in/a.txt", "ソソ.LOG"},
        // 径 is 8C 61: its trail byte is "a", which stays as it is (8C 41 is 窟).
        NameCase{"ReceivedNameWhoseTrailByteIsALetter", kJapanese, "", "bink.log", "bink.log",
                 "in\\\x8c\x61.zip", "in/径.zip", ""},
        NameCase{"DirectoryInCodePage932", kJapanese, "日本", "bink.log", "bink.log", "in\\a.txt",
                 "in/a.txt", ""},
        // é is 82 in the OEM code page, where the ANSI one has a low quotation mark.
        NameCase{"ReceivedNameReadInTheOemCodePage", kWestern, "", "bink.log", "bink.log",
                 "in\\caf\x82.txt", "in/café.txt", ""},
        // Ł has no byte in either code page; best fit would make it L.
        NameCase{"DirectoryOutsideTheCodePage", kWestern, "Łukasz", "bink.log", "bink.log",
                 "in\\a.txt", "in/a.txt", "Lukasz/bink.log"},
        NameCase{"DirectoryOfDoubleByteCharacters", kWestern, "日本", "bink.log", "bink.log",
                 "in\\a.txt", "in/a.txt", ""},
        NameCase{"ShortNameOfALongNameOutsideTheCodePage", kWestern, "", "Łog.log", "", "in\\a.txt",
                 "in/a.txt", "Log.log"},
        // Ｂ (full width) has no byte in the OEM code page: never taken for B.
        NameCase{"WideArgumentOutsideTheCodePage", kWestern, "", "BINKLEY.LOG", "ＢINKLEY.LOG",
                 "in\\a.txt", "in/a.txt", "", 64, 1}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return info.param.test_name; });

}  // namespace
}  // namespace quillmar::testing
