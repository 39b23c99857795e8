/*
 * Looks up an open file by its number and passes text reads and writes on: to a LineReader over an
 * EntrySource for reading, to a WriteBuffer for files opened for writing, straight to the file
 * system for files appended to. Opening puts an entry into entries_, where later operations find
 * it. Disk files are opened at once, devices only when a read or write needs a handle. Closing
 * hands over what is buffered, closes the handle and keeps the emptied entry in spare_ for the
 * next opening.
 */
#include "textfile/open_file_table.h"

#include <algorithm>
#include <memory>

#include "failure/memory.h"
#include "failure/stop.h"
#include "textfile/device_name.h"
#include "textfile/open_file_entry.h"

namespace quillmar {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

Access access_for(Mode mode) {
  switch (mode) {
    case Mode::read:
      return Access::read;
    case Mode::write:
      return Access::write;
    case Mode::append:
      return Access::append;
    case Mode::bytes:
      break;
  }
  return Access::read_write;
}

// Writing makes a new file of the run's own; appending and byte mode create
// only what is missing.
Opening opening_for(Mode mode) {
  switch (mode) {
    case Mode::read:
      return Opening::existing;
    case Mode::write:
      return Opening::fresh;
    case Mode::append:
    case Mode::bytes:
      break;
  }
  return Opening::existing_or_new;
}

}  // namespace

// Copies bytes into another entry of the table.
class OpenFileTable::EntrySink : public ByteSink {
 public:
  EntrySink(OpenFileTable& table, Entry& entry) : table_(table), entry_(entry) {}
  void put(std::string_view bytes, Step step) override { table_.write(entry_, bytes, step); }

 private:
  OpenFileTable& table_;
  Entry& entry_;
};

OpenFileTable::OpenFileTable(FileSystem& fs, ScreenDevice& screen, const BufferSizes& sizes)
    : fs_(fs), screen_(screen), sizes_(sizes) {}

OpenFileTable::~OpenFileTable() {
  close_all_files();
}

// Null when the number is not open. new_entry refuses a number already in use, so at most one
// entry matches.
OpenFileTable::Entry* OpenFileTable::find(FileNumber number) const {
  for (const auto& entry : entries_)
    if (entry->number == number) return entry.get();
  return nullptr;
}

OpenFileTable::Entry& OpenFileTable::entry(FileNumber number, Step step) {
  Entry* found = find(number);
  if (!found) stop_with_error(Error::device_used_wrongly, step);
  return *found;
}

std::unique_ptr<OpenFileTable::Entry> OpenFileTable::new_entry(std::string_view name, Mode mode,
                                                               FileNumber number, Step step) {
  // The file system drops blanks at the end of a name: one of blanks alone is empty.
  if (name.find_first_not_of(' ') == std::string_view::npos)
    stop_with_error(Error::name_not_acceptable, step, Detail::empty_name);
  if (find(number)) stop_with_error(Error::file_number_open, step);
  entries_.reserve(entries_.size() + 1);
  // The room of the last file closed, where there is some, so that a file
  // opened and closed line after line takes no memory.
  std::unique_ptr<Entry> made = spare_ ? std::move(spare_) : std::make_unique<Entry>();
  made->number = number;
  made->mode = mode;
  made->device = device_named(name);
  return made;
}

OpenFileTable::Entry& OpenFileTable::add(std::unique_ptr<Entry> made) {
  entries_.push_back(std::move(made));
  return *entries_.back();
}

void OpenFileTable::open_text_file(std::string_view name, Mode mode, FileNumber number, Step step) {
  needing_memory(step, [&] {
    std::unique_ptr<Entry> made = new_entry(name, mode, number, step);
    if (made->device) {
      add(std::move(made));  // a device is taken up when first read or written
      return;
    }
    Result<Handle> opened = fs_.open(name, access_for(mode), opening_for(mode));
    check(opened.outcome, step);
    made->handle = opened.value;
    // In the table before its buffer or reader is made: if memory runs out or the first read
    // fails, the handle already belongs to an entry that close_all_files closes.
    Entry& entry = add(std::move(made));
    if (mode == Mode::write)
      entry.buffer = std::make_unique<WriteBuffer>(fs_, opened.value, sizes_.write_buffer);
    if (mode == Mode::read) start_reading(entry, opened.value, step);
  });
}

// The reader works on the source by reference, so the source is made first and kept in the entry
// beside it. Entry declares it ahead of the reader, so it is also destroyed after it.
void OpenFileTable::start_reading(Entry& entry, Handle handle, Step step) {
  entry.source = std::make_unique<EntrySource>(fs_, handle, entry.device.has_value());
  entry.reader = std::make_unique<LineReader>(*entry.source, sizes_.read_block);
  entry.reader->start(step);
}

// Opens the device once and keeps the handle in the entry; later calls do not look at access. That
// holds because an entry's mode lets it be read or written, not both.
Handle OpenFileTable::device_handle(Entry& entry, Access access, Step step) {
  if (!entry.handle) {
    Result<Handle> opened = fs_.open_device(*entry.device, access);
    check(opened.outcome, step);
    entry.handle = opened.value;
  }
  return *entry.handle;
}

LineReader& OpenFileTable::reader(FileNumber number, Step step) {
  Entry& found = entry(number, step);
  if (found.mode != Mode::read) stop_with_error(Error::device_used_wrongly, step);
  if (!found.reader) {  // a device, read from when first asked
    if (!can_read(*found.device)) stop_with_error(Error::device_used_wrongly, step);
    needing_memory(step,
                   [&] { start_reading(found, device_handle(found, Access::read, step), step); });
  }
  return *found.reader;
}

bool OpenFileTable::at_end_of_file(FileNumber number, Step step) {
  return reader(number, step).at_end(step);
}

LogLine OpenFileTable::read_line(FileNumber number, Step step) {
  return reader(number, step).read_line(step);
}

void OpenFileTable::write(Entry& entry, std::string_view bytes, Step step) {
  if (entry.mode != Mode::write && entry.mode != Mode::append)
    stop_with_error(Error::device_used_wrongly, step);
  // Counted before anything is sent, so the total includes bytes the null device drops and bytes
  // still lying in the buffer.
  entry.written += bytes.size();
  if (entry.device) {
    // Tested ahead of the empty case, so a device that cannot be written stops the run even for
    // zero bytes. The null and screen devices return before a handle is opened.
    if (!can_write(*entry.device)) stop_with_error(Error::device_used_wrongly, step);
    if (*entry.device == Device::null || bytes.empty()) return;
    if (*entry.device == Device::screen) return screen_.show(bytes);
    return write_or_stop(fs_, device_handle(entry, Access::write, step), bytes, step);
  }
  if (entry.buffer) return entry.buffer->put(bytes, step);
  if (!bytes.empty()) write_or_stop(fs_, *entry.handle, bytes, step);
}

std::string_view OpenFileTable::take_unchanged_lines(FileNumber number,
                                                     LineReader::LineFilter as_is, Step step) {
  return reader(number, step).take_unchanged_lines(as_is);
}

void OpenFileTable::write_line(FileNumber number, std::string_view line, Step bytes_step,
                               Step line_end_step) {
  Entry& found = entry(number, bytes_step);
  // Only a disk file opened for appending goes on to the joined request below; the others take the
  // line and its end as two writes, each with its own step.
  if (found.mode != Mode::append || found.device) {
    write(found, line, bytes_step);
    write(found, kLineEnd, line_end_step);
    return;
  }
  // A file appended to line by line gets each line and its line end in one
  // request; a short write is blamed on the part it cut.
  needing_memory(bytes_step, [&] {
    line_with_end_.assign(line);
    line_with_end_ += kLineEnd;
  });
  found.written += line_with_end_.size();
  Result<std::size_t> written = fs_.write(*found.handle, line_with_end_);
  check(written.outcome, bytes_step);
  // For the line "abc" five bytes are sent: 0 to 2 written blames bytes_step, 3 or 4 blames
  // line_end_step, and 5 is complete.
  if (written.value < line.size()) stop_with_error(Error::medium_full, bytes_step);
  if (written.value < line_with_end_.size()) stop_with_error(Error::medium_full, line_end_step);
}

void OpenFileTable::write_unchanged(FileNumber number, std::string_view bytes, Step step) {
  write(entry(number, step), bytes, step);
}

LineEnd OpenFileTable::copy_rest_of_line(FileNumber from, FileNumber to, Step read_step,
                                         Step write_step) {
  // The target is looked up before the source, so when neither number is open the stop carries
  // write_step. The sink's reference does not depend on the vector's storage, because each entry
  // is allocated on its own.
  EntrySink sink(*this, entry(to, write_step));
  return reader(from, read_step).copy_rest_of_line(sink, read_step, write_step);
}

void OpenFileTable::copy_after_mark(FileNumber from, FileNumber to, Step read_step,
                                    Step write_step) {
  EntrySink sink(*this, entry(to, write_step));
  reader(from, read_step).copy_after_mark(sink, read_step, write_step);
}

void OpenFileTable::hand_over(FileNumber number, Step step) {
  Entry& found = entry(number, step);
  if (found.buffer) found.buffer->hand_over(step);
}

// The buffer goes first, since handing it over needs the handle open. Only the outcome of closing
// comes back; a device that was never used has no handle and gives a default outcome.
Outcome OpenFileTable::release(Entry& entry) {
  if (entry.buffer) entry.buffer->hand_over_silently();
  return entry.handle ? fs_.close(*entry.handle) : Outcome{};
}

void OpenFileTable::close_file(FileNumber number, Step step) {
  Entry* found = find(number);
  if (!found) return;
  // Done while the entry is still in the table: if this stops the run, close_all_files can still
  // close the handle. It also leaves the buffer empty, so the silent hand-over in release sends
  // nothing.
  if (found->buffer) found->buffer->hand_over(step);
  auto owned = std::find_if(entries_.begin(), entries_.end(),
                            [&](const auto& entry) { return entry.get() == found; });
  std::unique_ptr<Entry> closing = std::move(*owned);
  // Out of the table before the handle is closed, so that close_all_files does not close the same
  // handle again when the check at the end stops the run.
  entries_.erase(owned);
  Outcome closed = release(*closing);
  // Made anew in its own room, for the next file to take.
  std::destroy_at(closing.get());
  std::construct_at(closing.get());
  spare_ = std::move(closing);
  check(closed, step);
}

void OpenFileTable::close_all_files() {
  for (auto& entry : entries_) (void)release(*entry);
  entries_.clear();
}

bool OpenFileTable::names_device(FileNumber number) const {
  Entry* found = find(number);
  return found && found->device;
}

std::uint64_t OpenFileTable::bytes_read(FileNumber number) const {
  Entry* found = find(number);
  // Zero for a number that is not open, an entry not opened for reading, or a device not yet read
  // from.
  return found && found->reader ? found->reader->bytes_fetched() : 0;
}

std::uint64_t OpenFileTable::bytes_written(FileNumber number) const {
  Entry* found = find(number);
  return found ? found->written : 0;
}

bool OpenFileTable::met_end_of_file_mark(FileNumber number) const {
  Entry* found = find(number);
  return found && found->reader && found->reader->met_end_of_file_mark();
}

}  // namespace quillmar
