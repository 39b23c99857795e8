/*
 * Wraps another file system and passes each request on to it inside a guard that turns exhausted
 * program memory into an ordinary refused outcome. The methods differ only in the call they
 * forward: guarded makes an empty answer, guard runs the request, and outcome_of finds where in
 * the answer a refusal is written. The class keeps just a reference to the inner file system,
 * which must outlive it.
 */
#include "textfile/memory_guarded_file_system.h"

#include "failure/catch_stop.h"

namespace quillmar {

namespace {

// Runs the request; when the program's own memory runs out inside it, the
// outcome says so instead.
void guard(Outcome& outcome, FunctionRef<void()> request) {
  // Overwrites whatever outcome was there, so the caller sees the refusal and no earlier state.
  catch_memory_exhaustion(request, [&] { outcome = refused(Refusal::program_memory_exhausted); });
}

// Together with the overload for Result, this lets guarded handle both kinds of answer with one
// body.
Outcome& outcome_of(Outcome& answer) {
  return answer;
}

template <typename T>
Outcome& outcome_of(Result<T>& answer) {
  return answer.outcome;
}

// The answer has the type the request returns, so that type must be Outcome or a Result and must
// be constructible from empty braces.
template <typename Request>
auto guarded(Request&& request) -> decltype(request()) {
  // Declared outside the request because guard needs an outcome to write to when the request does
  // not finish. In a Result only the outcome then carries meaning, so callers must look at it
  // before the value.
  decltype(request()) answer{};
  guard(outcome_of(answer), [&] { answer = request(); });
  return answer;
}

}  // namespace

// Arguments go on unchanged, here and below. A method added without guarded would let memory
// exhaustion pass through to the caller instead of being answered.
Outcome MemoryGuardedFileSystem::act_for_owner_of(std::string_view path) {
  return guarded([&] { return inner_.act_for_owner_of(path); });
}

Result<Handle> MemoryGuardedFileSystem::open(std::string_view path, Access access,
                                             Opening opening) {
  return guarded([&] { return inner_.open(path, access, opening); });
}

Result<Handle> MemoryGuardedFileSystem::open_device(Device device, Access access) {
  return guarded([&] { return inner_.open_device(device, access); });
}

Result<std::size_t> MemoryGuardedFileSystem::read(Handle handle, char* into, std::size_t count) {
  return guarded([&] { return inner_.read(handle, into, count); });
}

Result<std::size_t> MemoryGuardedFileSystem::write(Handle handle, std::string_view bytes) {
  return guarded([&] { return inner_.write(handle, bytes); });
}

// The inner file system gets the caller's buffer itself, with no copy between; after a refusal its
// contents are not to be relied on.
Result<std::size_t> MemoryGuardedFileSystem::read_at(Handle handle, std::uint64_t offset,
                                                     char* into, std::size_t count) {
  return guarded([&] { return inner_.read_at(handle, offset, into, count); });
}

Result<std::size_t> MemoryGuardedFileSystem::write_at(Handle handle, std::uint64_t offset,
                                                      std::string_view bytes) {
  return guarded([&] { return inner_.write_at(handle, offset, bytes); });
}

Outcome MemoryGuardedFileSystem::stamp_empty_file(Handle handle) {
  return guarded([&] { return inner_.stamp_empty_file(handle); });
}

Outcome MemoryGuardedFileSystem::close(Handle handle) {
  return guarded([&] { return inner_.close(handle); });
}

Outcome MemoryGuardedFileSystem::flush(Handle handle) {
  return guarded([&] { return inner_.flush(handle); });
}

Outcome MemoryGuardedFileSystem::flush_written_files() {
  return guarded([&] { return inner_.flush_written_files(); });
}

Outcome MemoryGuardedFileSystem::flush_directory_of(std::string_view path) {
  return guarded([&] { return inner_.flush_directory_of(path); });
}

Result<FileId> MemoryGuardedFileSystem::identity(Handle handle) {
  return guarded([&] { return inner_.identity(handle); });
}

Result<FileId> MemoryGuardedFileSystem::identity(std::string_view path) {
  return guarded([&] { return inner_.identity(path); });
}

Result<std::uint64_t> MemoryGuardedFileSystem::length(Handle handle) {
  return guarded([&] { return inner_.length(handle); });
}

Result<bool> MemoryGuardedFileSystem::held_elsewhere(Handle handle) {
  return guarded([&] { return inner_.held_elsewhere(handle); });
}

Outcome MemoryGuardedFileSystem::hold(Handle handle) {
  return guarded([&] { return inner_.hold(handle); });
}

Outcome MemoryGuardedFileSystem::copy_attributes(Handle from, Handle to) {
  return guarded([&] { return inner_.copy_attributes(from, to); });
}

Outcome MemoryGuardedFileSystem::check_removable(std::string_view path) {
  return guarded([&] { return inner_.check_removable(path); });
}

// The refusal says only that memory ran out, not how far the request had come, so it does not
// prove that the names are unchanged.
Outcome MemoryGuardedFileSystem::replace(std::string_view to, std::string_view from, Handle held) {
  return guarded([&] { return inner_.replace(to, from, held); });
}

Result<Swap> MemoryGuardedFileSystem::exchange(std::string_view to, std::string_view from,
                                               Handle held) {
  return guarded([&] { return inner_.exchange(to, from, held); });
}

Outcome MemoryGuardedFileSystem::remove(std::string_view path, Handle held) {
  return guarded([&] { return inner_.remove(path, held); });
}

// Whatever `each` does while the listing runs is guarded too: memory running out in the callback
// is answered with the same refusal, and names already handed over are not taken back.
Outcome MemoryGuardedFileSystem::list_directory(std::string_view directory,
                                                const std::function<void(std::string_view)>& each) {
  return guarded([&] { return inner_.list_directory(directory, each); });
}

}  // namespace quillmar
