// The bundled example (examples/) copied for a run of the Windows program,
// and what one run makes of it: the received lines of the files it re-dates
// or creates, marked in place in the log and appended to the journal in the
// log's order.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

#include "tests/support/files.h"

namespace quillmar::testing {

// Copies examples/ into `directory`, the log and the received files with an
// old date.
inline void copy_example(const std::string& directory) {
  std::filesystem::copy(QUILLMAR_SOURCE_DIR "/examples", directory,
                        std::filesystem::copy_options::recursive);
  std::filesystem::remove(directory + "/.gitattributes");
  for (const std::string& name : directory_entries(directory + "/inbound"))
    set_old_date(directory + "/inbound/" + name);
  set_old_date(directory + "/binkley.log");
}

// The line of `log` that receives `path`, marked in place; gives the line.
inline std::string mark_received(std::string& log, const std::string& path) {
  std::size_t found = log.find("BINK Received-ZMOD " + path + "\r\n");
  if (found == std::string::npos) throw std::runtime_error("no received line for " + path);
  log[found + 3] = 'k';
  std::size_t start = log.rfind('\n', found) + 1;
  return log.substr(start, log.find('\r', found) - start);
}

struct ExampleRun {
  std::string log;
  std::string journal;
};

// The example's log and journal as one run leaves them.
inline ExampleRun example_after_one_run(std::string log, std::string journal) {
  for (const char* path : {"inbound/nodediff.a52", "inbound/patterns.txt", "inbound/0A1B2C3D.TH2",
                           "INBOUND\\QUILTS24.ZIP", "inbound/blocks.gif"})
    journal += mark_received(log, path) + "\r\n";
  return {log, journal};
}

}  // namespace quillmar::testing
