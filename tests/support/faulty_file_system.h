#pragma once

#include <functional>
#include <map>
#include <utility>

#include "tests/support/recording_file_system.h"

namespace quillmar {

// Wraps another file system, any one, and makes its requests go wrong as a
// test asks: the Nth request of a kind refused or failing on the medium,
// once or from then on; a write that writes fewer bytes than asked; an
// action of the test's own just before a request; and a power loss, after
// which nothing more reaches the file system. Every request is recorded, as
// RecordingFileSystem records it.
class FaultyFileSystem : public RecordingFileSystem {
 public:
  // Whether a fault strikes one request alone, or that one and every later
  // request of its kind.
  enum class Persistence { once, from_then_on };

  explicit FaultyFileSystem(FileSystem& inner) : RecordingFileSystem(inner) {}

  // The occurrence-th request of this kind, counted from 1, fails with outcome.
  void fail(Call call, int occurrence, Outcome outcome,
            Persistence persistence = Persistence::once);
  // The occurrence-th write writes no more than `written` bytes.
  void write_short(int occurrence, std::size_t written);
  // The occurrence-th write writes one byte fewer than asked (a write of
  // nothing writes nothing, as asked).
  void write_one_byte_short(int occurrence, Persistence persistence = Persistence::once);
  // How often a fault set up by fail or a short write struck: a short write
  // counts where it cut a byte.
  int faults_met() const { return faults_met_; }
  // Runs action just before the occurrence-th request of this kind.
  void before(Call call, int occurrence, std::function<void()> action);

  // The request-th request, counted from 1 over every kind, is the moment
  // of a power loss: it and every later request fail and change nothing.
  void crash_at(int request) { crash_at_ = request; }
  bool crashed() const;

 protected:
  Outcome intercepted(const Request& request, int occurrence) override;
  std::size_t passed_on(int occurrence, std::size_t asked) override;

 private:
  struct Fault {
    Outcome outcome;
    Persistence persistence = Persistence::once;
  };

  Outcome injected(Call call, int occurrence);

  std::map<std::pair<Call, int>, Fault> failures_;
  std::map<std::pair<Call, int>, std::function<void()>> actions_;
  std::map<int, std::size_t> short_writes_;
  std::map<int, Persistence> one_byte_short_writes_;
  int faults_met_ = 0;
  int crash_at_ = 0;
};

}  // namespace quillmar
