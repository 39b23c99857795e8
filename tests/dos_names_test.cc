// How names reach DOS: what its requests are handed, a canonical name's
// drive, and what lists a directory.
#include <gtest/gtest.h>

#include <string>

#include "platform/dos/names.h"

namespace quillmar {
namespace {

TEST(DosNames, AnOpenHandsOverCapitalsAndBackslashes) {
  const struct {
    std::string_view name;
    std::string_view for_open;
    std::string_view for_rename;
  } cases[] = {
      {"c:/binkley/binkley.log", "C:\\BINKLEY\\BINKLEY.LOG", "c:\\binkley\\binkley.log"},
      {"..\\Logs/Bink.log", "..\\LOGS\\BINK.LOG", "..\\Logs\\Bink.log"},
      {"nul", "NUL", "nul"},
      {"a\x84\xE4.txt", "A\x84\xE4.TXT", "a\x84\xE4.txt"},  // no character set applied
      {"BINKLEY.LOG  ", "BINKLEY.LOG  ", "BINKLEY.LOG  "},
  };
  for (const auto& c : cases) {
    DosName opened = dos_open_name(c.name);
    DosName renamed = dos_path(c.name);
    ASSERT_TRUE(opened.ok() && renamed.ok()) << c.name;
    EXPECT_EQ(opened.view(), c.for_open);
    EXPECT_EQ(renamed.view(), c.for_rename);
  }
}

// A cut name, or one that several requests take for a pattern, could reach
// another file than the one named, the log itself among them.
TEST(DosNames, RefusesWhatWouldReachAnotherFile) {
  const struct {
    std::string name;
    Detail detail;
  } cases[] = {
      {std::string(256, 'A'), Detail::name_too_long},
      {std::string("BINK\0.LOG", 9), Detail::nul_in_name},
      {"*.LOG", Detail::none},
      {"BINKLEY.LO?", Detail::none},
  };
  for (const auto& c : cases) {
    for (const DosName& prepared : {dos_path(c.name), dos_open_name(c.name)}) {
      EXPECT_EQ(prepared.outcome, refused(Refusal::name_not_acceptable)) << c.name;
      EXPECT_EQ(prepared.outcome.detail, c.detail) << c.name;
    }
  }
  DosName longest = dos_path(std::string(kLongestName, 'A'));
  EXPECT_TRUE(longest.ok());
  EXPECT_EQ(longest.view(), std::string(kLongestName, 'A'));
}

TEST(DosNames, ACanonicalNamesDriveIsItsLetterOrItsServerAndShare) {
  const struct {
    std::string_view canonical;
    std::string_view drive;
  } cases[] = {
      {"C:\\BINKLEY\\BINKLEY.LOG", "C:"},
      {"D:\\", "D:"},
      {"\\\\SERVER\\SHARE\\BINKLEY\\BINKLEY.LOG", "\\\\SERVER\\SHARE"},
      {"\\\\SERVER\\SHARE", "\\\\SERVER\\SHARE"},
  };
  for (const auto& c : cases) EXPECT_EQ(drive_of(c.canonical), c.drive) << c.canonical;
}

TEST(DosNames, EveryEntryOfADirectoryAsItIsNamed) {
  const struct {
    std::string_view directory;
    std::string_view pattern;
  } cases[] = {
      {"", "*.*"},
      {"C:", "C:*.*"},
      {"C:\\", "C:\\*.*"},
      {"BINKLEY", "BINKLEY\\*.*"},
      {"C:\\BINKLEY\\", "C:\\BINKLEY\\*.*"},
      {"c:/binkley", "c:\\binkley\\*.*"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(every_entry_of(dos_path(c.directory)).view(), c.pattern) << c.directory;
  // The longest directory name leaves room for the pattern after it.
  std::string longest(kLongestName, 'A');
  EXPECT_EQ(every_entry_of(dos_path(longest)).view(), longest + "\\*.*");
}

}  // namespace
}  // namespace quillmar
