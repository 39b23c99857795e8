/*
 * Forwards file system requests to an inner file system while keeping a log of them that tests can
 * query. An override builds a Request and passes it to admit, which logs it, counts it by kind and
 * asks intercepted for an answer. A failing answer goes straight back to the caller, so the inner
 * file system is not touched; close and names_system_device are the exceptions and always go
 * through. Subclasses steer faults through intercepted and shorten plain writes through passed_on.
 */
#include "tests/support/recording_file_system.h"

namespace quillmar {

namespace {

// The path is copied into a string because the record outlives the view the caller passed. A
// request without a handle keeps -1, and one without a path keeps an empty path.
Request request_of(Call call, Handle handle = -1, std::string_view path = {}) {
  Request request;
  request.call = call;
  request.handle = handle;
  request.path = std::string(path);
  return request;
}

// The size noted is the one the program asked for, before passed_on shortens anything.
Request write_of(Call call, Handle handle, std::size_t bytes) {
  Request request = request_of(call, handle);
  request.bytes = bytes;
  return request;
}

}  // namespace

std::vector<Call> RecordingFileSystem::calls() const {
  std::vector<Call> calls;
  for (const Request& request : requests_) calls.push_back(request.call);
  return calls;
}

// Looks the kind up with find, so asking about a call that was never made gives 0 and adds no
// entry.
int RecordingFileSystem::count(Call call) const {
  auto found = counts_.find(call);
  return found == counts_.end() ? 0 : found->second;
}

// Nothing takes entries out of this map, so the handle is still given after it has been closed. A
// later successful open of the same path replaces it.
Handle RecordingFileSystem::opened(std::string_view path) const {
  auto found = opened_.find(path);
  return found == opened_.end() ? -1 : found->second;
}

void RecordingFileSystem::forget() {
  requests_.clear();
  counts_.clear();
}

// The empty outcome counts as ok, so the base class lets the request through.
Outcome RecordingFileSystem::intercepted(const Request&, int) {
  return {};
}

std::size_t RecordingFileSystem::passed_on(int, std::size_t asked) {
  return asked;
}

// The request is logged before intercepted is asked, so a request that is made to fail is in the
// record too. The first of a kind finds a fresh count of 0 and is passed on as occurrence 1.
Outcome RecordingFileSystem::admit(Request request) {
  requests_.push_back(request);
  return intercepted(request, ++counts_[request.call]);
}

// Callers name T explicitly, which selects this overload. A lambda alone does not let T be
// deduced, so calls without it fall to the Outcome overload below. On an intercepted failure the
// value is just T{}, such as 0 or false, and means nothing without its outcome.
template <typename T>
Result<T> RecordingFileSystem::admitted_or(Request request,
                                           const std::function<Result<T>()>& pass_on) {
  if (Outcome answer = admit(std::move(request)); !answer.ok()) return {T{}, answer};
  return pass_on();
}

Outcome RecordingFileSystem::admitted_or(Request request, const std::function<Outcome()>& pass_on) {
  if (Outcome answer = admit(std::move(request)); !answer.ok()) return answer;
  return pass_on();
}

Outcome RecordingFileSystem::act_for_owner_of(std::string_view path) {
  return admitted_or(request_of(Call::act_for_owner, -1, path),
                     [&] { return inner_->act_for_owner_of(path); });
}

Result<Handle> RecordingFileSystem::open(std::string_view path, Access access, Opening opening) {
  // This is the index that admit's push_back is about to fill. admit stores a copy, so the handle
  // learned later has to be written into the list through this index, not into the local request.
  std::size_t noted = requests_.size();
  Request request = request_of(Call::open, -1, path);
  request.access = access;
  // Answers by hand rather than through admitted_or, whose T{} would give handle 0 instead of the
  // -1 that stands for no handle here.
  if (Outcome answer = admit(request); !answer.ok()) return {-1, answer};
  Result<Handle> opened = inner_->open(path, access, opening);
  if (opened.ok()) {
    requests_[noted].handle = opened.value;
    opened_[std::string(path)] = opened.value;
  }
  return opened;
}

// The new handle is neither written back into the request nor remembered under a name, so opened
// cannot find a device.
Result<Handle> RecordingFileSystem::open_device(Device device, Access access) {
  Request request = request_of(Call::open_device);
  request.access = access;
  if (Outcome answer = admit(request); !answer.ok()) return {-1, answer};
  return inner_->open_device(device, access);
}

Result<std::size_t> RecordingFileSystem::read(Handle handle, char* into, std::size_t count) {
  return admitted_or<std::size_t>(request_of(Call::read, handle),
                                  [&] { return inner_->read(handle, into, count); });
}

Result<std::size_t> RecordingFileSystem::write(Handle handle, std::string_view bytes) {
  if (Outcome answer = admit(write_of(Call::write, handle, bytes.size())); !answer.ok())
    return {0, answer};
  // admit has already counted this write, so count gives its own occurrence, from 1. If 100 bytes
  // are asked and passed_on answers 40, the inner file system gets the first 40 while the record
  // says 100.
  return inner_->write(handle, bytes.substr(0, passed_on(count(Call::write), bytes.size())));
}

Result<std::size_t> RecordingFileSystem::read_at(Handle handle, std::uint64_t offset, char* into,
                                                 std::size_t count) {
  return admitted_or<std::size_t>(request_of(Call::read_at, handle),
                                  [&] { return inner_->read_at(handle, offset, into, count); });
}

Result<std::size_t> RecordingFileSystem::write_at(Handle handle, std::uint64_t offset,
                                                  std::string_view bytes) {
  // Positioned writes go on whole: passed_on is not consulted, and they are counted apart from
  // plain writes.
  return admitted_or<std::size_t>(write_of(Call::write_at, handle, bytes.size()),
                                  [&] { return inner_->write_at(handle, offset, bytes); });
}

Outcome RecordingFileSystem::stamp_empty_file(Handle handle) {
  return admitted_or(request_of(Call::stamp_empty_file, handle),
                     [&] { return inner_->stamp_empty_file(handle); });
}

// A close that fails still releases the handle, as a system's close does.
Outcome RecordingFileSystem::close(Handle handle) {
  // The inner close runs even when intercepted has failed the request. If both fail, the inner
  // failure is the one reported.
  Outcome answer = admit(request_of(Call::close, handle));
  Outcome closed = inner_->close(handle);
  return closed.ok() ? answer : closed;
}

// A question of names alone, which nothing can make fail: it is passed on
// whatever intercepted answers.
bool RecordingFileSystem::names_system_device(std::string_view path) {
  admit(request_of(Call::names_system_device, -1, path));
  return inner_->names_system_device(path);
}

Outcome RecordingFileSystem::flush(Handle handle) {
  return admitted_or(request_of(Call::flush, handle), [&] { return inner_->flush(handle); });
}

Outcome RecordingFileSystem::flush_written_files() {
  return admitted_or(request_of(Call::flush_written_files),
                     [&] { return inner_->flush_written_files(); });
}

Outcome RecordingFileSystem::flush_directory_of(std::string_view path) {
  return admitted_or(request_of(Call::flush_directory, -1, path),
                     [&] { return inner_->flush_directory_of(path); });
}

// Shares its kind, and so its occurrence count, with the overload that takes a path. In the record
// the two differ by which of handle and path is filled in.
Result<FileId> RecordingFileSystem::identity(Handle handle) {
  return admitted_or<FileId>(request_of(Call::identity, handle),
                             [&] { return inner_->identity(handle); });
}

Result<FileId> RecordingFileSystem::identity(std::string_view path) {
  return admitted_or<FileId>(request_of(Call::identity, -1, path),
                             [&] { return inner_->identity(path); });
}

Result<std::uint64_t> RecordingFileSystem::length(Handle handle) {
  return admitted_or<std::uint64_t>(request_of(Call::length, handle),
                                    [&] { return inner_->length(handle); });
}

Result<bool> RecordingFileSystem::held_elsewhere(Handle handle) {
  return admitted_or<bool>(request_of(Call::held_elsewhere, handle),
                           [&] { return inner_->held_elsewhere(handle); });
}

Outcome RecordingFileSystem::hold(Handle handle) {
  return admitted_or(request_of(Call::hold, handle), [&] { return inner_->hold(handle); });
}

// Recorded on the handle whose file it changes.
Outcome RecordingFileSystem::copy_attributes(Handle from, Handle to) {
  return admitted_or(request_of(Call::copy_attributes, to),
                     [&] { return inner_->copy_attributes(from, to); });
}

Outcome RecordingFileSystem::check_removable(std::string_view path) {
  return admitted_or(request_of(Call::check_removable, -1, path),
                     [&] { return inner_->check_removable(path); });
}

Outcome RecordingFileSystem::replace(std::string_view to, std::string_view from, Handle held) {
  // The record holds the target's path and the held handle; the source name is not kept.
  return admitted_or(request_of(Call::replace, held, to),
                     [&] { return inner_->replace(to, from, held); });
}

Result<Swap> RecordingFileSystem::exchange(std::string_view to, std::string_view from,
                                           Handle held) {
  return admitted_or<Swap>(request_of(Call::exchange, held, to),
                           [&] { return inner_->exchange(to, from, held); });
}

Outcome RecordingFileSystem::remove(std::string_view path, Handle held) {
  return admitted_or(request_of(Call::remove, held, path),
                     [&] { return inner_->remove(path, held); });
}

Outcome RecordingFileSystem::list_directory(std::string_view directory,
                                            const std::function<void(std::string_view)>& each) {
  // When intercepted fails the listing, the callback is not called at all.
  return admitted_or(request_of(Call::list_directory, -1, directory),
                     [&] { return inner_->list_directory(directory, each); });
}

}  // namespace quillmar
