/*
 * Takes one command tail through to an exit status. The console, the file table and the names are
 * made outside catch_stop, so that its handler can still report a stop raised during the work and
 * then close the files.
 */
#include "driver/program.h"

#include "driver/command_line.h"
#include "driver/console_writer.h"
#include "driver/failure_report.h"
#include "driver/rewrite_pass.h"
#include "driver/usage_screen.h"
#include "failure/catch_stop.h"
#include "failure/memory.h"

namespace quillmar {

namespace {

int end_program(ConsoleWriter& console, int status) {
  console.finish();
  return status;
}

}  // namespace

int run_program(std::string_view tail, FileSystem& fs, Display& display, ErrorOutput& plain) {
  return run_program(tail, fs, display, plain, buffer_sizes());
}

int run_program(std::string_view tail, FileSystem& fs, Display& display, ErrorOutput& plain,
                const BufferSizes& sizes) {
  ConsoleWriter console(display, plain);
  OpenFileTable files(fs, console, sizes);
  std::string argument;
  RunNames names;
  int status = 0;
  catch_stop(
      [&] {
        // The argument is first needed to open the log.
        argument = needing_memory(Step::open_log, [&] { return command_argument(tail); });
        // Only a view: argument must stay unchanged from here on, since the pass and the report
        // read the name through it.
        names.argument = argument;
        if (argument.empty()) {
          show_usage_screen(console);
        } else {
          RewritePass(files, names).run();
        }
      },
      [&](const Stop& stop) {
        show_failure_report(console, stop, names);
        files.close_all_files();
        status = number(stop.error);
      });
  // Reached after a stop as well, so the console is finished either way.
  return end_program(console, status);
}

}  // namespace quillmar
