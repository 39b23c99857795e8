// The recording wrapper passes every request of the interface on unchanged,
// with the inner file system's answer back, and records each.
#include "tests/support/recording_file_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/memory_file_system.h"

namespace quillmar {
namespace {

// A refusal with a code that nothing else in these tests uses. An outcome the wrapper made up
// itself, a plain success for instance, would differ from it.
const Outcome kAnswer = with_code(refused(Refusal::other), 4242);

// Notes each request that reaches it with its arguments, and answers it
// with values of its own, so that a test sees both pass through.
class Answering : public FileSystem {
 public:
  // The requests in the order they came, each as its name and its arguments in one string, so that
  // two of these objects can be compared by comparing their lists.
  std::vector<std::string> reached;

  Outcome act_for_owner_of(std::string_view path) override {
    return noted("act_for_owner " + std::string(path));
  }
  // Access and opening are noted as their numbers, so a wrapper that passed on another mode would
  // leave a different string.
  Result<Handle> open(std::string_view path, Access access, Opening opening) override {
    noted("open " + std::string(path) + " " + std::to_string(static_cast<int>(access)) + " " +
          std::to_string(static_cast<int>(opening)));
    // A handle is given together with a refusal. The wrapper has to hand back both parts, and may
    // not drop the value because the outcome is a failure.
    return {41, kAnswer};
  }
  Result<Handle> open_device(Device device, Access access) override {
    noted("open_device " + std::to_string(static_cast<int>(device)) + " " +
          std::to_string(static_cast<int>(access)));
    // Not the 41 of open, so an open_device passed on as an open would give itself away by its
    // answer too.
    return {42, kAnswer};
  }
  Result<std::size_t> read(Handle handle, char* into, std::size_t count) override {
    // One byte is written whatever the count, so the buffer must have room for at least one.
    into[0] = 'r';
    noted("read " + std::to_string(handle) + " " + std::to_string(count));
    // The answer depends on the count that arrived: a request for 6 bytes is answered with 5. A
    // count changed on the way therefore shows in the answer as well as in the note.
    return {count - 1, kAnswer};
  }
  Result<std::size_t> write(Handle handle, std::string_view bytes) override {
    noted("write " + std::to_string(handle) + " " + std::string(bytes));
    // One more than was asked, which no real write reports, so the number can only have come from
    // here: the 5 bytes of "bytes" give 6.
    return {bytes.size() + 1, kAnswer};
  }
  Result<std::size_t> read_at(Handle handle, std::uint64_t offset, char* into,
                              std::size_t count) override {
    into[0] = 'a';
    noted("read_at " + std::to_string(handle) + " " + std::to_string(offset) + " " +
          std::to_string(count));
    return {count - 2, kAnswer};
  }
  Result<std::size_t> write_at(Handle handle, std::uint64_t offset,
                               std::string_view bytes) override {
    noted("write_at " + std::to_string(handle) + " " + std::to_string(offset) + " " +
          std::string(bytes));
    // Two more than was asked, where write adds one, so the two kinds of write answer differently
    // for the same bytes.
    return {bytes.size() + 2, kAnswer};
  }
  Outcome stamp_empty_file(Handle handle) override {
    return noted("stamp_empty_file " + std::to_string(handle));
  }
  Outcome close(Handle handle) override { return noted("close " + std::to_string(handle)); }
  // The only request here that answers without an outcome. It has no way to report a failure,
  // which is why its kind has to be looked for separately at the end of the first test.
  bool names_system_device(std::string_view path) override {
    noted("names_system_device " + std::string(path));
    return true;
  }
  Outcome flush(Handle handle) override { return noted("flush " + std::to_string(handle)); }
  Outcome flush_written_files() override { return noted("flush_written_files"); }
  Outcome flush_directory_of(std::string_view path) override {
    return noted("flush_directory_of " + std::string(path));
  }
  // The two forms of identity give different numbers, 7 and 8 for a handle, 9 and 10 for a path,
  // so an answer from the wrong form is noticed.
  Result<FileId> identity(Handle handle) override {
    noted("identity " + std::to_string(handle));
    return {FileId{7, 8}, kAnswer};
  }
  Result<FileId> identity(std::string_view path) override {
    noted("identity " + std::string(path));
    return {FileId{9, 10}, kAnswer};
  }
  Result<std::uint64_t> length(Handle handle) override {
    noted("length " + std::to_string(handle));
    return {43, kAnswer};
  }
  Result<bool> held_elsewhere(Handle handle) override {
    noted("held_elsewhere " + std::to_string(handle));
    // True rather than false, since false is also what an untouched bool in a fresh result would
    // hold.
    return {true, kAnswer};
  }
  Outcome hold(Handle handle) override { return noted("hold " + std::to_string(handle)); }
  Outcome copy_attributes(Handle from, Handle to) override {
    return noted("copy_attributes " + std::to_string(from) + " " + std::to_string(to));
  }
  Outcome check_removable(std::string_view path) override {
    return noted("check_removable " + std::string(path));
  }
  // The notes keep the order to, from, held. A wrapper that swapped the two names would leave
  // another string, though both are of the same type.
  Outcome replace(std::string_view to, std::string_view from, Handle held) override {
    return noted("replace " + std::string(to) + " " + std::string(from) + " " +
                 std::to_string(held));
  }
  Result<Swap> exchange(std::string_view to, std::string_view from, Handle held) override {
    noted("exchange " + std::string(to) + " " + std::string(from) + " " + std::to_string(held));
    return {Swap::not_supported, kAnswer};
  }
  Outcome remove(std::string_view path, Handle held) override {
    return noted("remove " + std::string(path) + " " + std::to_string(held));
  }
  Outcome list_directory(std::string_view directory,
                         const std::function<void(std::string_view)>& each) override {
    // The callback is called once, before the answer is given, so a wrapper that passed on a
    // callback of its own without calling the caller's would lose "entry".
    each("entry");
    return noted("list_directory " + std::string(directory));
  }

 private:
  // Returns the common answer, so that a request answered by an outcome alone needs one line.
  // Those that answer with a value ignore it and put kAnswer beside the value themselves.
  Outcome noted(std::string request) {
    reached.push_back(std::move(request));
    return kAnswer;
  }
};

// Puts the refusal, the medium failure and the system's code into one string, so that answers of
// different types can all be compared as text.
std::string shown(const Outcome& outcome) {
  return std::to_string(static_cast<int>(outcome.refusal)) + "/" +
         std::to_string(static_cast<int>(outcome.medium)) + "/" +
         std::to_string(outcome.system_code);
}

// Serves every value that can be cast to a number: handles, counts, bool and Swap. The outcome is
// shown even when there is a value, because the answers here carry both.
template <typename T>
std::string shown(const Result<T>& result) {
  return std::to_string(static_cast<std::uint64_t>(result.value)) + " " + shown(result.outcome);
}

// A FileId is a pair and cannot be cast to a number. Being no template, this overload is chosen
// over the one above for Result<FileId>.
std::string shown(const Result<FileId>& result) {
  return std::to_string(result.value.device) + ":" + std::to_string(result.value.node) + " " +
         shown(result.outcome);
}

TEST(RecordingFileSystem, PassesEveryRequestOnAndItsAnswerBackAndRecordsIt) {
  // One request and what the record should hold of it. The same request is put to a bare Answering
  // and to a wrapped one, and the bare one supplies the expected answer.
  struct Case {
    Call call;
    // The handle expected in the record, or -1 where there is none. An open is answered with 41
    // but refused, so -1 is recorded. Of the two handles of copy_attributes it is the second, 6,
    // the one written to.
    Handle handle;
    // Of the two names given to replace and exchange, the record keeps the first, the one being
    // replaced.
    std::string path;
    std::function<std::string(FileSystem&)> ask;  // makes the request, shows the answer
  } cases[] = {
      {Call::act_for_owner, -1, "log",
       [](FileSystem& fs) { return shown(fs.act_for_owner_of("log")); }},
      {Call::open, -1, "f",
       [](FileSystem& fs) { return shown(fs.open("f", Access::append, Opening::fresh)); }},
      {Call::open_device, -1, "",
       [](FileSystem& fs) { return shown(fs.open_device(Device::serial2, Access::write)); }},
      {Call::read, 5, "",
       [](FileSystem& fs) {
         char into[8] = {};
         return shown(fs.read(5, into, 6)) + into[0];
       }},
      {Call::write, 5, "", [](FileSystem& fs) { return shown(fs.write(5, "bytes")); }},
      {Call::read_at, 5, "",
       [](FileSystem& fs) {
         char into[8] = {};
         return shown(fs.read_at(5, 99, into, 7)) + into[0];
       }},
      {Call::write_at, 5, "", [](FileSystem& fs) { return shown(fs.write_at(5, 98, "at")); }},
      {Call::stamp_empty_file, 5, "", [](FileSystem& fs) { return shown(fs.stamp_empty_file(5)); }},
      {Call::close, 5, "", [](FileSystem& fs) { return shown(fs.close(5)); }},
      {Call::names_system_device, -1, "NUL",
       [](FileSystem& fs) { return std::to_string(fs.names_system_device("NUL")); }},
      {Call::flush, 5, "", [](FileSystem& fs) { return shown(fs.flush(5)); }},
      {Call::flush_written_files, -1, "",
       [](FileSystem& fs) { return shown(fs.flush_written_files()); }},
      {Call::flush_directory, -1, "d/f",
       [](FileSystem& fs) { return shown(fs.flush_directory_of("d/f")); }},
      {Call::identity, 5, "", [](FileSystem& fs) { return shown(fs.identity(5)); }},
      {Call::identity, -1, "g",
       [](FileSystem& fs) { return shown(fs.identity(std::string_view("g"))); }},
      {Call::length, 5, "", [](FileSystem& fs) { return shown(fs.length(5)); }},
      {Call::held_elsewhere, 5, "", [](FileSystem& fs) { return shown(fs.held_elsewhere(5)); }},
      {Call::hold, 5, "", [](FileSystem& fs) { return shown(fs.hold(5)); }},
      {Call::copy_attributes, 6, "",
       [](FileSystem& fs) { return shown(fs.copy_attributes(5, 6)); }},
      {Call::check_removable, -1, "h",
       [](FileSystem& fs) { return shown(fs.check_removable("h")); }},
      {Call::replace, 5, "to", [](FileSystem& fs) { return shown(fs.replace("to", "from", 5)); }},
      {Call::exchange, 5, "to", [](FileSystem& fs) { return shown(fs.exchange("to", "from", 5)); }},
      {Call::remove, 5, "gone", [](FileSystem& fs) { return shown(fs.remove("gone", 5)); }},
      {Call::list_directory, -1, "dir",
       [](FileSystem& fs) {
         std::string entries;
         // The listing is a statement of its own because the callback fills entries during the
         // call; only after that are they joined to the answer.
         Outcome listed = fs.list_directory("dir", [&](std::string_view e) { entries += e; });
         return shown(listed) + " " + entries;
       }},
  };
  // Collects the kinds that were tried. A kind added to kEveryFallibleCall without a case above is
  // missing here and fails the check after the loop.
  std::vector<Call> kinds;
  for (const Case& c : cases) {
    SCOPED_TRACE(name_of(c.call));
    // Two separate objects, so that each list holds the one request of this case and the lists can
    // be compared whole.
    Answering bare;
    Answering inner;
    // A fresh wrapper for each case; otherwise the record would hold the earlier requests too, and
    // its size would not be 1.
    RecordingFileSystem recording(inner);
    EXPECT_EQ(c.ask(recording), c.ask(bare));
    EXPECT_EQ(inner.reached, bare.reached);
    // This has to stop the test when it fails, because back() on an empty record is undefined.
    ASSERT_EQ(recording.requests().size(), 1u);
    const Request& made = recording.requests().back();
    EXPECT_EQ(made.call, c.call);
    EXPECT_EQ(made.handle, c.handle);
    EXPECT_EQ(made.path, c.path);
    EXPECT_EQ(recording.count(c.call), 1);
    kinds.push_back(c.call);
  }
  // Each kind that can fail is among the cases, and so is the one that cannot.
  for (Call call : kEveryFallibleCall)
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), call), kinds.end()) << name_of(call);
  EXPECT_NE(std::find(kinds.begin(), kinds.end(), Call::names_system_device), kinds.end());
}

// The record keeps what the request asked: an open's access and the handle
// it gave, a write's length, the name each named; and what was opened
// under which name, after the record is started afresh too.
TEST(RecordingFileSystem, RecordsWhatEachRequestAskedAndGave) {
  // A file system that really opens and writes is needed here: Answering refuses every open, so it
  // could never show a handle being recorded.
  MemoryFileSystem fs;
  fs.add_file("log", "old");
  RecordingFileSystem recording(fs);
  Result<Handle> log = recording.open("log", Access::read_write, Opening::existing);
  ASSERT_TRUE(log.ok());
  // A failed open is recorded like any other. It makes up the second entry, with its path and the
  // handle -1.
  EXPECT_FALSE(recording.open("missing", Access::read, Opening::existing).ok());
  recording.write(log.value, "four");
  recording.write_at(log.value, 0, "xy");
  ASSERT_EQ(recording.requests().size(), 4u);
  const std::vector<Request>& made = recording.requests();
  EXPECT_EQ(made[0].handle, log.value);
  EXPECT_EQ(made[0].access, Access::read_write);
  EXPECT_EQ(made[1].handle, -1);
  EXPECT_EQ(made[1].path, "missing");
  EXPECT_EQ(made[2].bytes, 4u);
  EXPECT_EQ(made[3].bytes, 2u);
  EXPECT_EQ(recording.calls(),
            (std::vector<Call>{Call::open, Call::open, Call::write, Call::write_at}));
  // Both opens count, the failed one included.
  EXPECT_EQ(recording.count(Call::open), 2);
  // Empties the list of requests and the counts, but not the handles known by name: "log" is still
  // found below, though its open is no longer in the record.
  recording.forget();
  EXPECT_TRUE(recording.requests().empty());
  EXPECT_EQ(recording.count(Call::open), 0);
  EXPECT_EQ(recording.opened("log"), log.value);
  // The answer for a name whose open failed is -1, never a handle.
  EXPECT_EQ(recording.opened("missing"), -1);
  // The writes did reach the file: "four" covers the three bytes of "old" and adds one, then "xy"
  // at offset 0 replaces "fo", which leaves "xyur".
  EXPECT_EQ(fs.file("log").bytes, "xyur");
}

}  // namespace
}  // namespace quillmar
