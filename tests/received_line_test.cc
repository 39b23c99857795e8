#include "received/received_line.h"

#include <gtest/gtest.h>

#include <string>

namespace quillmar {
namespace {

// 18 bytes before the tag, 5 between the tag and the path.
const std::string kBefore = "+ 22 Dec 13:00:00 ";
const std::string kTag = "BINK Received-";
const std::string kBetween = "ZMod ";

std::string received(const std::string& path) {
  return kBefore + kTag + kBetween + path;
}

TEST(ReceivedLine, IsRecognisedByTheTagAtColumns19To32Only) {
  struct Case {
    std::string line;
    bool received;
  } cases[] = {
      {received("IN/REPORT.TXT"), true},
      {kBefore + kTag, true},                                // 32 bytes: the tag is there
      {kBefore + kTag.substr(0, 13), false},                 // 31 bytes: never
      {" " + kBefore + kTag + kBetween + "X", false},        // the tag one column late
      {kBefore.substr(1) + kTag + kBetween + "X", false},    // one column early
      {kBefore + "BINk Received-" + kBetween + "X", false},  // marked on an earlier run
      {kBefore + "bink received-" + kBetween + "X", false},  // any other case
      {kBefore + "BINK Received " + kBetween + "X", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_received_line(c.line), c.received) << c.line;
}

TEST(ReceivedLine, PathRunsFromColumn38ToTheEndUnchanged) {
  EXPECT_EQ(received_path(received("C:\\INBOUND\\REPORT.TXT")), "C:\\INBOUND\\REPORT.TXT");
  EXPECT_EQ(received_path(received("in/0A1B2C3D.we5 ")), "in/0A1B2C3D.we5 ");
  EXPECT_EQ(received_path(kBefore + kTag), "");
  EXPECT_EQ(received_path(kBefore + kTag + "ZMod"), "");    // 36 bytes
  EXPECT_EQ(received_path(kBefore + kTag + kBetween), "");  // 37 bytes
  EXPECT_EQ(received_path(received("x")), "x");             // 38 bytes
  std::string longest(218, 'p');
  EXPECT_EQ(received_path(received(longest)), longest);
  std::string longer(70000, 'q');
  EXPECT_EQ(received_path(received(longer)), longer);
}

TEST(ReceivedLine, MailBundlesAreToldByTheThirdAndSecondLastBytes) {
  struct Case {
    std::string path;
    bool bundle;
  } cases[] = {
      {"C:\\INBOUND\\REPORT.TXT", false},
      {"C:\\INBOUND\\0A1B2C3D.we5", true},
      {"C:\\INBOUND\\12AB34CD.pkt", true},
      {"C:\\INBOUND\\0A1B2C3D.WE5", false},   // case matters
      {"C:\\FILES\\clip.mov", true},          // caught like a bundle
      {"C:\\INBOUND\\0A1B2C3D.we5 ", false},  // a trailing blank moves the pair
      {"checksum", true},                     // no dot is looked for
      {"x.mo0", true},
      {"x.tu1", true},
      {"x.th2", true},
      {"x.fr3", true},
      {"x.sa4", true},
      {"x.su5", true},
      {"x.MO1", false},
      {"x.PKT", false},
      {"x.SU0", false},
      {"pk", true},  // a path of two bytes is tested whole
      {"p", false},
      {"", false},
      {"pkx", true},
      {"xpk", false},  // the last byte is never looked at
  };
  for (const Case& c : cases) EXPECT_EQ(is_mail_bundle(c.path), c.bundle) << c.path;
}

TEST(ReceivedLine, MarkChangesColumn22Only) {
  std::string line = received("C:\\INBOUND\\REPORT.TXT");
  ASSERT_EQ(line.size(), 58u);
  std::string marked = "room left by a longer line before this one, and more";
  mark_received_line(line, marked);
  ASSERT_EQ(marked.size(), line.size());
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (i == 21)
      EXPECT_EQ(marked[i], 'k');
    else
      EXPECT_EQ(marked[i], line[i]) << "column " << i + 1;
  }
  EXPECT_FALSE(is_received_line(marked));
}

}  // namespace
}  // namespace quillmar
