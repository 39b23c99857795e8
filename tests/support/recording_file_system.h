#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "tests/support/file_system_request.h"

namespace quillmar {

// Passes every request on to another file system, any one, and keeps each
// in order as it was made, the ones that failed too, so that a test can tell
// what the program asked and in which order.
class RecordingFileSystem : public FileSystem {
 public:
  explicit RecordingFileSystem(FileSystem& inner) : inner_(&inner) {}

  const std::vector<Request>& requests() const { return requests_; }
  std::vector<Call> calls() const;
  int count(Call call) const;
  // The handle the last open of `path` gave, -1 when none succeeded.
  Handle opened(std::string_view path) const;
  // Starts the record afresh, counts from 1 again; the handles opened stay known.
  void forget();

  Outcome act_for_owner_of(std::string_view path) override;
  Result<Handle> open(std::string_view path, Access access, Opening opening) override;
  Result<Handle> open_device(Device device, Access access) override;
  Result<std::size_t> read(Handle handle, char* into, std::size_t count) override;
  Result<std::size_t> write(Handle handle, std::string_view bytes) override;
  Result<std::size_t> read_at(Handle handle, std::uint64_t offset, char* into,
                              std::size_t count) override;
  Result<std::size_t> write_at(Handle handle, std::uint64_t offset,
                               std::string_view bytes) override;
  Outcome stamp_empty_file(Handle handle) override;
  Outcome close(Handle handle) override;
  bool names_system_device(std::string_view path) override;
  Outcome flush(Handle handle) override;
  Outcome flush_written_files() override;
  Outcome flush_directory_of(std::string_view path) override;
  Result<FileId> identity(Handle handle) override;
  Result<FileId> identity(std::string_view path) override;
  Result<std::uint64_t> length(Handle handle) override;
  Result<bool> held_elsewhere(Handle handle) override;
  Outcome hold(Handle handle) override;
  Outcome copy_attributes(Handle from, Handle to) override;
  Outcome check_removable(std::string_view path) override;
  Outcome replace(std::string_view to, std::string_view from, Handle held) override;
  Result<Swap> exchange(std::string_view to, std::string_view from, Handle held) override;
  Outcome remove(std::string_view path, Handle held) override;
  Outcome list_directory(std::string_view directory,
                         const std::function<void(std::string_view)>& each) override;

 protected:
  // Asked of each request once it is recorded, `occurrence` counting it
  // among those of its kind from 1: an outcome that is not ok answers it in
  // place of the inner file system, which it never reaches (a close aside,
  // which releases its handle whatever it reports). None by default.
  virtual Outcome intercepted(const Request& request, int occurrence);
  // How many of the bytes asked of the occurrence-th write are passed on.
  virtual std::size_t passed_on(int occurrence, std::size_t asked);

 private:
  // Records the request and gives what intercepted answers.
  Outcome admit(Request request);
  template <typename T>
  Result<T> admitted_or(Request request, const std::function<Result<T>()>& pass_on);
  Outcome admitted_or(Request request, const std::function<Outcome()>& pass_on);

  FileSystem* inner_;  // a pointer, so that a wrapper can be assigned afresh
  std::vector<Request> requests_;
  std::map<Call, int> counts_;
  std::map<std::string, Handle, std::less<>> opened_;
};

}  // namespace quillmar
