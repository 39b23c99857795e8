#include "driver/temporary_name.h"

#include <gtest/gtest.h>

namespace quillmar {
namespace {

TEST(TemporaryName, EndsAtTheFirstDotOrAddsOne) {
  struct Case {
    std::string argument;
    std::string name;
    bool dotted;
  } cases[] = {
      {"C:\\BINKLEY\\BINKLEY.LOG", "C:\\BINKLEY\\BINKLEY.$$$", true},
      {"C:\\BINKLEY\\binkley.log", "C:\\BINKLEY\\binkley.$$$", true},
      {"C:\\BINK.DIR\\BINKLEY.LOG", "C:\\BINK.$$$", true},  // the dot of a directory
      {"..\\LOGS\\BINKLEY.LOG", ".$$$", true},
      {"BINKLEY", "BINKLEY.$$$", false},
      {"BINKLEY.", "BINKLEY.$$$", true},  // the same name as without the dot
      {"/var/log/bink.d/binkley.log", "/var/log/bink.$$$", true},
      {"x.$$$", "x.$$$", true},  // the log itself: the pass refuses it
      {"a b", "a b.$$$", false},
  };
  for (const Case& c : cases) {
    TemporaryName name = temporary_name(c.argument);
    EXPECT_EQ(name.path, c.name) << c.argument;
    EXPECT_EQ(name.dotted, c.dotted) << c.argument;
  }
}

}  // namespace
}  // namespace quillmar
