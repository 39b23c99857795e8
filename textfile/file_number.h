#pragma once

namespace quillmar {

// The number under which the open-file table keeps each file of the pass.
enum class FileNumber : int {
  log = 1,
  received = 2,  // open only while one received file is re-dated
  temporary_log = 3,
  journal = 4,
};

}  // namespace quillmar
