/*
 * Finds how a name is spelled in a directory without regard to letter case, and keeps the listings
 * it reads so that later look-ups need no new listing. A look-up searches the kept listing of the
 * directory or, when there is none, lists the directory and answers from that same pass while it
 * gathers the names. Kept listings stand in a list ordered by last use, with a map from path to
 * list position beside it; when their memory passes the bound, those longest unused go first. A
 * kept listing is not compared with the disk again, so changes have to be told through add() or
 * the forget methods.
 */
#include "platform/posix/letter_case_index.h"

#include <algorithm>

#include "platform/letter_case.h"

namespace quillmar {

namespace {

// The byte order of two names put in capitals: below, at or above zero.
int compare_in_capitals(std::string_view a, std::string_view b) {
  std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    // Bytes compare as unsigned, the way std::string_view orders them; a signed char would put
    // bytes from 0x80 up before the letters.
    auto x = static_cast<unsigned char>(capital(a[i]));
    auto y = static_cast<unsigned char>(capital(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  // For "ab" and "ABC" the two common bytes agree, so the shorter name goes first: -1.
  return a.size() < b.size() ? -1 : 1;
}

// The order the names are kept in: by their capitals, then in byte order.
bool kept_before(std::string_view a, std::string_view b) {
  int in_capitals = compare_in_capitals(a, b);
  return in_capitals != 0 ? in_capitals < 0 : a < b;
}

// The first eight bytes of a name in capitals (NUL bytes past its end), as
// a number that orders as those bytes do.
std::uint64_t sort_key(std::string_view name) {
  std::uint64_t key = 0;
  // The first byte ends up highest, so "ab" gives 0x4142000000000000. The zero padding puts a
  // shorter name before a longer one that begins with it, as compare_in_capitals does.
  for (std::size_t i = 0; i < 8; ++i)
    key = key << 8 | (i < name.size() ? static_cast<unsigned char>(capital(name[i])) : 0u);
  return key;
}

// What listing a directory finds for one name, and its names while they fit
// the room they may take.
class Listing {
 public:
  Listing(std::string_view wanted, std::size_t room) : wanted_(wanted), room_(room) {}

  void take(std::string_view name) {
    // The search passes "." and ".." on as they are; no name holds a NUL.
    if (name == "." || name == ".." || name.find('\0') != std::string_view::npos) return;
    // Matched before the room is looked at, so a directory too large to keep still gives its
    // answer.
    if (compare_in_capitals(name, wanted_) == 0 && better(name)) found_ = std::string(name);
    if (!kept_) return;
    names_.take(name);
    if (names_.memory() > room_) {
      kept_ = false;
      names_ = DirectoryNames();
    }
  }

  const std::optional<std::string>& found() const { return found_; }
  bool kept() const { return kept_; }
  DirectoryNames& names() { return names_; }

 private:
  // The name as written first, else the first in byte order.
  bool better(std::string_view name) const {
    if (!found_) return true;
    if (*found_ == wanted_) return false;
    // With "log" wanted, the entries "Log" and then "LOG" leave "LOG", and a later "log" replaces
    // it for good. DirectoryNames::look_up chooses by the same rule, so a kept listing and a fresh
    // one agree.
    return name == wanted_ || name < *found_;
  }

  std::string_view wanted_;
  std::size_t room_;
  std::optional<std::string> found_;
  bool kept_ = true;
  DirectoryNames names_;
};

}  // namespace

void DirectoryNames::take(std::string_view name) {
  // An offset stays right when the arena grows and moves, where a view would dangle. Names are
  // appended unordered here, so sort() must run before the binary searches.
  offsets_.push_back(static_cast<std::uint32_t>(arena_.size()));
  arena_.append(name);
  arena_.push_back('\0');
}

void DirectoryNames::sort() {
  // Sorted by the first eight bytes in capitals first, compared as one
  // number; only names that agree on those are compared whole.
  struct Keyed {
    std::uint64_t key;
    std::uint32_t offset;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(offsets_.size());
  for (std::uint32_t offset : offsets_) keyed.push_back({sort_key(at(offset)), offset});
  std::sort(keyed.begin(), keyed.end(), [this](const Keyed& a, const Keyed& b) {
    if (a.key != b.key) return a.key < b.key;
    return kept_before(at(a.offset), at(b.offset));
  });
  for (std::size_t i = 0; i < keyed.size(); ++i) offsets_[i] = keyed[i].offset;
  arena_.shrink_to_fit();
  offsets_.shrink_to_fit();
}

std::string_view DirectoryNames::at(std::uint32_t offset) const {
  return std::string_view(arena_.data() + offset);  // up to its NUL byte
}

std::vector<std::uint32_t>::const_iterator DirectoryNames::first_matching(
    std::string_view name) const {
  return std::lower_bound(offsets_.begin(), offsets_.end(), name,
                          [this](std::uint32_t offset, std::string_view wanted) {
                            return compare_in_capitals(at(offset), wanted) < 0;
                          });
}

std::optional<std::string_view> DirectoryNames::look_up(std::string_view name) const {
  auto first = first_matching(name);
  auto matching = first;
  // Names equal in capitals stand side by side in byte order: the exact spelling wins, otherwise
  // the first of them.
  for (; matching != offsets_.end() && compare_in_capitals(at(*matching), name) == 0; ++matching)
    if (at(*matching) == name) return at(*matching);
  if (matching == first) return std::nullopt;
  return at(*first);
}

void DirectoryNames::insert(std::string_view name) {
  auto offset = static_cast<std::uint32_t>(arena_.size());
  arena_.append(name);
  arena_.push_back('\0');
  auto place = std::upper_bound(
      offsets_.begin(), offsets_.end(), name,
      [this](std::string_view added, std::uint32_t kept) { return kept_before(added, at(kept)); });
  offsets_.insert(place, offset);
}

LetterCaseIndex::LetterCaseIndex(FileSystem& fs, std::size_t bound) : fs_(fs), bound_(bound) {}

FoundName LetterCaseIndex::look_up(const std::string& directory, std::string_view name) {
  return look_up(directory, name, [this, &directory](const auto& each) {
    return fs_.list_directory(directory, each);
  });
}

FoundName LetterCaseIndex::look_up(const std::string& directory, std::string_view name,
                                   const Lister& lister) {
  auto place = places_.find(directory);
  if (place == places_.end()) return list(directory, name, lister);
  // Marks the listing as the latest used. splice keeps iterators valid, so places_ needs no
  // update.
  directories_.splice(directories_.begin(), directories_, place->second);
  return answer(place->second, name);
}

FoundName LetterCaseIndex::answer(Place place, std::string_view name) {
  // The last answer, a miss included, is given again without a search; whatever changes the
  // listings must therefore clear last_.valid.
  if (last_.valid && last_.directory == place->path && last_.name == name) return {last_.found, {}};
  std::optional<std::string_view> found = place->names.look_up(name);
  last_.valid = true;
  last_.directory = place->path;
  last_.name = name;
  last_.found = found ? std::optional<std::string>(*found) : std::nullopt;
  return {last_.found, {}};
}

bool LetterCaseIndex::holds(const std::string& directory) const {
  return places_.count(directory) != 0;
}

FoundName LetterCaseIndex::list(const std::string& directory, std::string_view name,
                                const Lister& lister) {
  // The path counts against the bound too; one longer than the bound leaves 0 instead of wrapping
  // round.
  std::size_t room = bound_ > directory.size() ? bound_ - directory.size() : 0;
  Listing listing(name, room);
  Outcome listed = lister([&listing](std::string_view entry) { listing.take(entry); });
  // A failed listing is not kept, so the next look-up lists the directory again.
  if (!listed.ok()) return {std::nullopt, listed};
  FoundName found{listing.found(), {}};
  if (listing.kept()) keep(directory, std::move(listing.names()));
  return found;
}

void LetterCaseIndex::keep(const std::string& directory, DirectoryNames names) {
  forget(directory);
  last_.valid = false;
  // Sorting may give back spare capacity, so it comes before memory() is counted.
  names.sort();
  directories_.push_front(Directory{directory, std::move(names)});
  places_[directories_.front().path] = directories_.begin();
  used_ += directories_.front().memory();
  fit(directories_.begin());
}

void LetterCaseIndex::drop(Place place) {
  last_.valid = false;
  // Path and memory() are read from the node, so it is erased last.
  used_ -= place->memory();
  places_.erase(place->path);
  directories_.erase(place);
}

void LetterCaseIndex::fit(Place spared) {
  // Starts at the end longest unused and stops at the spared listing, even if that alone exceeds
  // the bound.
  while (used_ > bound_ && std::prev(directories_.end()) != spared)
    drop(std::prev(directories_.end()));
}

void LetterCaseIndex::forget(const std::string& directory) {
  auto place = places_.find(directory);
  if (place != places_.end()) drop(place->second);
}

void LetterCaseIndex::forget_everything() {
  last_.valid = false;
  places_.clear();
  directories_.clear();
  used_ = 0;
}

void LetterCaseIndex::add(const std::string& directory, std::string_view name) {
  auto found = places_.find(directory);
  if (found == places_.end()) return;  // listed when next looked into, with the new file
  Place place = found->second;
  last_.valid = false;
  // Inserting can change memory(), so the old amount comes off before and the new one goes on
  // after.
  used_ -= place->memory();
  place->names.insert(name);
  used_ += place->memory();
  directories_.splice(directories_.begin(), directories_, place);
  // fit() spares this listing, so one that has outgrown the whole bound is dropped here, before it
  // pushes out the others.
  if (place->memory() > bound_) return drop(place);
  fit(place);
}

}  // namespace quillmar
