// The stop as DOS builds make it, by jumps instead of exceptions, run on the
// build machine: where a stop and the program's memory exhausted land, and
// that a place that caught, or whose work ended, catches nothing more.
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "failure/catch_stop.h"
#include "failure/memory.h"

namespace quillmar {
namespace {

// What operator new does when no memory is left: it asks the new-handler,
// which the stop by jumps installs, and which never returns.
void exhaust_memory() {
  std::new_handler handler = std::get_new_handler();
  ASSERT_NE(handler, nullptr);
  handler();
  ADD_FAILURE() << "the new-handler returned";
}

struct Caught {
  bool any = false;
  Stop stop{};
};

Caught stop_from(FunctionRef<void()> work) {
  Caught caught;
  catch_stop(work, [&](const Stop& stop) {
    caught.any = true;
    caught.stop = stop;
  });
  return caught;
}

TEST(StopByJump, LandsWhereItIsCaughtAndSkipsTheRest) {
  std::vector<std::string> done;
  Caught caught = stop_from([&] {
    done.push_back("before");
    stop_with_error(Error::no_such_file, Step::open_log, Detail::empty_name);
    done.push_back("after");
  });
  ASSERT_TRUE(caught.any);
  EXPECT_EQ(caught.stop.error, Error::no_such_file);
  EXPECT_EQ(caught.stop.step, Step::open_log);
  EXPECT_EQ(caught.stop.outcome.detail, Detail::empty_name);
  EXPECT_EQ(done, std::vector<std::string>{"before"});
}

TEST(StopByJump, WorkThatEndsCatchesNothing) {
  int runs = 0;
  Caught caught = stop_from([&] { ++runs; });
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(caught.any);
}

// The look after the swap: the inner place puts something back and lets the
// stop go on; the outer place gets the same stop, and only once.
TEST(StopByJump, RaisedAgainGoesToTheNextPlaceOut) {
  std::vector<std::string> done;
  Caught outer = stop_from([&] {
    catch_stop([&] { stop_with_error(Error::access_denied, Step::check_log_unchanged); },
               [&](const Stop& stop) {
                 done.push_back("put back");
                 raise_stop(stop);
               });
    done.push_back("after inner");
  });
  ASSERT_TRUE(outer.any);
  EXPECT_EQ(outer.stop.error, Error::access_denied);
  EXPECT_EQ(outer.stop.step, Step::check_log_unchanged);
  EXPECT_EQ(done, std::vector<std::string>{"put back"});
}

// A place whose work ended, or that caught its stop, is off the chain: a
// later stop goes to the place around it.
TEST(StopByJump, APlaceThatIsDoneCatchesNoLaterStop) {
  int inner_catches = 0;
  Caught outer = stop_from([&] {
    catch_stop([] {}, [&](const Stop&) { ++inner_catches; });
    catch_stop([] { stop_with_error(Error::medium_full, Step::write_line_bytes); },
               [&](const Stop&) { ++inner_catches; });
    catch_memory_exhaustion([] {}, [] {});
    stop_with_error(Error::no_handle_left, Step::open_journal);
  });
  EXPECT_EQ(inner_catches, 1);
  ASSERT_TRUE(outer.any);
  EXPECT_EQ(outer.stop.error, Error::no_handle_left);
}

// A stop inside work that only memory exhaustion is caught around passes it
// by; memory exhausted inside work that only stops are caught around is a
// stop of its own (error 14), at the step that needed the memory.
TEST(StopByJump, StopsAndMemoryExhaustionLandEachAtTheirOwnPlace) {
  bool exhausted = false;
  Caught passed_by = stop_from([&] {
    catch_memory_exhaustion([] { stop_with_error(Error::drive_not_ready, Step::read_log_line); },
                            [&] { exhausted = true; });
  });
  EXPECT_FALSE(exhausted);
  ASSERT_TRUE(passed_by.any);
  EXPECT_EQ(passed_by.stop.error, Error::drive_not_ready);

  Caught memory = stop_from([&] {
    catch_stop([] { catch_memory_exhaustion([] { exhaust_memory(); }, [] {}); },
               [](const Stop&) {});
    run_needing_memory(Step::journal_marked_bytes, [] {
      catch_stop([] { exhaust_memory(); },
                 [](const Stop&) { ADD_FAILURE() << "caught as a stop"; });
    });
  });
  ASSERT_TRUE(memory.any);
  EXPECT_EQ(memory.stop.error, Error::no_program_memory);
  EXPECT_EQ(memory.stop.step, Step::journal_marked_bytes);
}

TEST(StopByJump, NeedingMemoryGivesTheWorksAnswer) {
  std::string answer = needing_memory(Step::open_log, [] { return std::string(100, 'x'); });
  EXPECT_EQ(answer, std::string(100, 'x'));
}

}  // namespace
}  // namespace quillmar
