// The line reader against the reference reading rules, for any bytes served
// in any pieces.
//
// Input: six header bytes, then the file's bytes (see expand.h).
//   [0] the reader's block size: 1 + b below 0xf0, else one of kBlockSizes
//   [1] bits 0-1: how the source serves (see Serving); bit 2: ask for the end
//       twice before each line; bit 3: piece sizes times 256
//   [2..5] piece sizes, 1 + b, used in turn
// Over a long input, blocks and pieces are made larger (see kMostFetches).
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "failure/stop.h"
#include "fuzz/check.h"
#include "fuzz/expand.h"
#include "fuzz/piece_source.h"
#include "fuzz/reference_reader.h"
#include "textfile/line_reader.h"

namespace quillmar::fuzz {
namespace {

// Indexed by the first header byte less 0xf0, so there must be sixteen: 0xf0 picks 65536 and 0xff
// picks 7. Several sit at or next to kExaminedBytes, 65535, where the end of a block and the end
// of a line's examined part nearly coincide.
constexpr std::size_t kBlockSizes[16] = {65536, 65535, 65537, 32768, 65534, 131072, 4096, 128,
                                         127,   129,   256,   255,   1,     2,      3,    7};

constexpr std::size_t kMostFetches = 4096;

class StringSink : public ByteSink {
 public:
  void put(std::string_view bytes, Step) override { received += bytes; }
  std::string received;
};

// rest and rest_end count only when end is continues; for a line that fits, check_line returns
// before it looks at them.
struct ReadLine {
  std::string examined;
  LineEnd end;
  std::string rest;  // after a line that continues
  LineEnd rest_end = LineEnd::ended;
};

const char* name(LineEnd end) {
  switch (end) {
    case LineEnd::ended:
      return "ended";
    case LineEnd::continues:
      return "continues";
    case LineEnd::cut_by_mark:
      return "cut_by_mark";
  }
  return "?";
}

// A missing header byte reads as 0, so an input of any length has settings: an empty one asks for
// blocks of 1 byte, served whole.
unsigned char header(std::string_view input, std::size_t i) {
  return i < input.size() ? static_cast<unsigned char>(input[i]) : 0;
}

// Splits the reference line where the reader should have split it. A line of 70000 bytes must come
// as 65535 examined bytes that continue and a rest of 4465; one of exactly 65535 must not
// continue. A cut by the mark is expected on whichever part comes last.
void check_line(const ReadLine& got, const ReferenceLine& want, bool cut, std::size_t index) {
  auto at = [&] { return "line " + std::to_string(index) + ": "; };
  LineEnd whole_end = cut ? LineEnd::cut_by_mark : LineEnd::ended;
  std::string_view examined = std::string_view(want.bytes).substr(0, kExaminedBytes);
  if (got.examined != examined)
    property_failed(at() + "read " + shown(got.examined) + ", the rules give " + shown(examined));
  bool longer = want.bytes.size() > kExaminedBytes;
  LineEnd end = longer ? LineEnd::continues : whole_end;
  if (got.end != end)
    property_failed(at() + "ends " + name(got.end) + ", the rules give " + name(end));
  if (!longer) return;
  std::string_view rest = std::string_view(want.bytes).substr(kExaminedBytes);
  if (got.rest != rest)
    property_failed(at() + "rest copied " + shown(got.rest) + ", the rules give " + shown(rest));
  if (got.rest_end != whole_end)
    property_failed(at() + "rest ends " + name(got.rest_end) + ", the rules give " +
                    name(whole_end));
}

void run(std::string_view input) {
  unsigned char block = header(input, 0);
  unsigned char how = header(input, 1);
  std::size_t block_size = block < 0xf0 ? 1u + block : kBlockSizes[block - 0xf0];
  Serving serving = static_cast<Serving>(how & 3);
  bool ask_twice = how & 4;
  std::size_t scale = how & 8 ? 256 : 1;
  std::string data = expand(input.size() > 6 ? input.substr(6) : std::string_view());
  if (!worth_running(data)) return;
  // Tiny blocks over a long input add nothing but time: about kMostFetches
  // fetches per execution are enough to put block ends all over a line.
  std::size_t least = data.size() / kMostFetches + 1;
  // For 1000000 bytes of data least is 245, and smaller blocks and pieces are raised to it.
  block_size = std::max(block_size, least);
  std::vector<std::size_t> pieces;
  // No piece size may be zero: an empty piece counts as the end when a short or an empty fetch
  // means the end.
  for (std::size_t i = 2; i < 6; ++i)
    pieces.push_back(std::max<std::size_t>((1u + header(input, i)) * scale, least));

  PieceSource source(data, serving, pieces);
  LineReader reader(source, block_size);
  std::vector<ReadLine> lines;
  StringSink after_mark;
  try {
    reader.start(Step::open_log);
    // at_end comes before each read_line, because reading at the end raises a Stop, which inside
    // this loop counts as a failure.
    for (;;) {
      bool end = reader.at_end(Step::test_log_end);
      if (ask_twice && reader.at_end(Step::test_log_end) != end)
        property_failed("asking for the end twice gave two answers");
      if (end) break;
      // A line takes at least one byte, its carriage return if nothing else, so passing this count
      // means that the reader no longer moves on; without the check the loop might never end.
      if (lines.size() > data.size()) property_failed("more lines than bytes");
      LogLine line = reader.read_line(Step::read_log_line);
      ReadLine got{std::string(line.bytes), line.end, {}, LineEnd::ended};
      // The rest is taken before the next at_end, so that the reader stands at the start of a line
      // again.
      if (line.end == LineEnd::continues) {
        StringSink rest;
        got.rest_end =
            reader.copy_rest_of_line(rest, Step::read_rest_of_line, Step::write_rest_of_line);
        got.rest = rest.received;
      }
      lines.push_back(std::move(got));
    }
    // Called with or without a mark; without one the reference's after_mark is empty, and so must
    // this be.
    reader.copy_after_mark(after_mark, Step::read_after_mark, Step::write_after_mark);
  } catch (const Stop& stop) {
    property_failed("the reader stopped with error " + std::to_string(number(stop.error)) +
                    " before the end of the data");
  }
  if (!source.ended()) property_failed("the reader finished without reaching the physical end");
  if (reader.bytes_fetched() != source.served().size())
    property_failed("bytes_fetched() is " + std::to_string(reader.bytes_fetched()) + ", served " +
                    std::to_string(source.served().size()));
  if (!reader.at_end(Step::test_log_end)) property_failed("not at the end after the last line");
  try {
    reader.read_line(Step::read_log_line);
    property_failed("a line was read after the end of the data");
  } catch (const Stop& stop) {
    if (stop.error != Error::past_end_of_file || stop.step != Step::read_log_line)
      property_failed("reading at the end stopped with " + std::to_string(number(stop.error)) +
                      " instead of 62");
  }

  // The rules are applied to what was served, not to data: with short_is_end, a piece of 3 bytes
  // for a request of 8 ends the file there, and the remaining data was never part of it.
  ReferenceLog want = read_reference(source.served());
  // The counts must agree before the loop below indexes want.lines by the reader's lines.
  if (lines.size() != want.lines.size())
    property_failed("read " + std::to_string(lines.size()) + " lines, the rules give " +
                    std::to_string(want.lines.size()));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    bool cut = i + 1 == lines.size() && want.last_line_cut();
    check_line(lines[i], want.lines[i], cut, i);
  }
  if (after_mark.received != want.after_mark)
    property_failed("after the mark copied " + shown(after_mark.received) + ", the file holds " +
                    shown(want.after_mark));
}

}  // namespace
}  // namespace quillmar::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  quillmar::fuzz::run(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
