// The line reader alone, over a log held in memory, in bytes per second.
// The source copies each block, as a read from the file system would.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>

#include "platform/buffer_sizes.h"
#include "textfile/line_reader.h"

namespace quillmar {
namespace {

constexpr std::size_t kLogBytes = 16 * 1024 * 1024;

class MemorySource : public BlockSource {
 public:
  explicit MemorySource(const std::string& bytes) : bytes_(bytes) {}

  Fetched fetch(char* into, std::size_t capacity, Step) override {
    std::size_t n = std::min(capacity, bytes_.size() - offset_);
    std::memcpy(into, bytes_.data() + offset_, n);
    offset_ += n;
    return Fetched{n, n < capacity};
  }

 private:
  const std::string& bytes_;
  std::size_t offset_ = 0;
};

// Takes the rest of a line longer than the bytes examined, and drops it.
class CountingSink : public ByteSink {
 public:
  void put(std::string_view bytes, Step) override { count += bytes.size(); }
  std::size_t count = 0;
};

// Session lines as the mailer writes them, about one in a hundred a received line.
std::string typical_log() {
  static const char* const kLines[] = {
      "+ 14 Mar 02:11:07 BINK begin, BinkleyTerm Version 2.60",
      ": 14 Mar 02:11:09 BINK Dialing 2:244/1661 (+49-6151-123456)",
      ": 14 Mar 02:11:38 BINK Connect 33600/ARQ/V34/LAPM/V42BIS",
      "* 14 Mar 02:11:41 BINK Remote Uses FrontDoor Version 2.26SW",
      "* 14 Mar 02:11:41 BINK Node 2:244/1661@fidonet (The Night Owl BBS)",
      ": 14 Mar 02:11:41 BINK SysOp: Werner Achenbach",
      ": 14 Mar 02:11:42 BINK Location: Darmstadt, Germany",
      "* 14 Mar 02:11:45 BINK Sending 00F4067D.PKT",
      "+ 14 Mar 02:11:47 BINK CPS: 2917 (14584 bytes) Efficiency: 88%",
      ": 14 Mar 02:12:03 BINK End of WaZOO/EMSI Session",
      "# 14 Mar 02:12:04 BINK Connection time: 0:55",
  };
  std::mt19937 random(1);
  std::string log;
  std::size_t lines = 0;
  while (log.size() < kLogBytes) {
    if (++lines % 100 == 0) {
      log += "* 14 Mar 02:11:52 BINK Received-ZAP  INBOUND\\NODEDIFF.A";
      log += std::to_string(random() % 100);
    } else {
      log += kLines[random() % std::size(kLines)];
    }
    log += "\r\n";
  }
  return log;
}

// Lines of one length made of printable bytes, each ended by a carriage return
// and a line feed.
std::string log_of_lines(std::size_t length) {
  std::string line(length, 'x');
  for (std::size_t i = 0; i < length; ++i) line[i] = static_cast<char>('A' + i % 26);
  line += "\r\n";
  std::string log;
  while (log.size() < kLogBytes) log += line;
  return log;
}

void read_every_line(benchmark::State& state, const std::string& log) {
  std::size_t lines = 0;
  for (auto _ : state) {
    MemorySource source(log);
    LineReader reader(source);
    CountingSink rest;
    reader.start(Step::open_log);
    while (!reader.at_end(Step::test_log_end)) {
      LogLine line = reader.read_line(Step::read_log_line);
      benchmark::DoNotOptimize(line.bytes.data());
      if (line.end == LineEnd::continues)
        reader.copy_rest_of_line(rest, Step::read_rest_of_line, Step::write_rest_of_line);
      ++lines;
    }
    benchmark::DoNotOptimize(rest.count);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * log.size()));
  state.counters["lines"] =
      benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
}

void BM_TypicalLogLines(benchmark::State& state) {
  static const std::string log = typical_log();
  read_every_line(state, log);
}
BENCHMARK(BM_TypicalLogLines);

// The pass's own way through a log: runs of lines that go through unchanged
// are taken whole, and only the rest, received lines among them, one by one.
bool not_received(std::string_view line) {
  return line.size() < 32 || line.substr(18, 14) != "BINK Received-";
}

void BM_TypicalLogLinesInRuns(benchmark::State& state) {
  static const std::string log = typical_log();
  std::size_t taken = 0;
  for (auto _ : state) {
    MemorySource source(log);
    LineReader reader(source);
    reader.start(Step::open_log);
    while (!reader.at_end(Step::test_log_end)) {
      std::string_view run = reader.take_unchanged_lines(not_received);
      taken += run.size();
      if (run.empty()) benchmark::DoNotOptimize(reader.read_line(Step::read_log_line).bytes.data());
    }
  }
  benchmark::DoNotOptimize(taken);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * log.size()));
}
BENCHMARK(BM_TypicalLogLinesInRuns);

// 256 bytes: a long log line; 4 KiB and 60,000: lines that cross a block
// boundary often; 200,000: longer than the bytes examined, the rest copied out.
void BM_LongLines(benchmark::State& state) {
  const std::string log = log_of_lines(static_cast<std::size_t>(state.range(0)));
  read_every_line(state, log);
}
BENCHMARK(BM_LongLines)->Arg(256)->Arg(4096)->Arg(60000)->Arg(200000);

// The floor for the reader: the same blocks copied in and scanned for
// carriage returns, nothing else.
void BM_CopyAndMemchrFloor(benchmark::State& state) {
  static const std::string log = typical_log();
  std::string block(buffer_sizes().read_block, '\0');
  for (auto _ : state) {
    std::size_t found = 0;
    for (std::size_t at = 0; at < log.size(); at += block.size()) {
      std::size_t n = std::min(block.size(), log.size() - at);
      std::memcpy(block.data(), log.data() + at, n);
      const char* from = block.data();
      const char* end = from + n;
      while (const void* cr = std::memchr(from, '\r', static_cast<std::size_t>(end - from))) {
        from = static_cast<const char*>(cr) + 1;
        ++found;
      }
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * log.size()));
}
BENCHMARK(BM_CopyAndMemchrFloor);

}  // namespace
}  // namespace quillmar

BENCHMARK_MAIN();
