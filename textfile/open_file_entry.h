#pragma once

// The inside of an open-file table entry, shared by the table's text and
// byte modes.
#include <memory>
#include <optional>

#include "failure/stop.h"
#include "textfile/open_file_table.h"

namespace quillmar {

// Fetches a reader's blocks through the file system.
class OpenFileTable::EntrySource : public BlockSource {
 public:
  EntrySource(FileSystem& fs, Handle handle, bool device)
      : fs_(fs), handle_(handle), device_(device) {}

  Fetched fetch(char* into, std::size_t capacity, Step step) override {
    Result<std::size_t> read = fs_.read(handle_, into, capacity);
    check(read.outcome, step);
    // A device gives what it has; only a disk file's short read marks its end.
    return Fetched{read.value, device_ ? read.value == 0 : read.value < capacity};
  }

 private:
  FileSystem& fs_;
  Handle handle_;
  bool device_;
};

struct OpenFileTable::Entry {
  FileNumber number = FileNumber::log;
  Mode mode = Mode::read;
  std::optional<Device> device;
  bool system_device = false;  // a name that the system keeps for a device of its own
  std::optional<Handle> handle;
  std::unique_ptr<EntrySource> source;
  std::unique_ptr<LineReader> reader;
  std::unique_ptr<WriteBuffer> buffer;
  std::uint64_t position = 0;  // byte mode
  std::uint64_t written = 0;   // bytes asked to be written, in text mode
};

}  // namespace quillmar
