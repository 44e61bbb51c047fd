// kr_col park FILE N... and kr_col unpark [--into FILE] PARKED N...: move
// records out of the draw into the parked file of their directory, and back.
#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "hosted/source_path.h"
#include "kr_col/collection_files.h"
#include "kr_col/commands.h"
#include "kr_col/messages.h"
#include "kr_col/moves.h"
#include "kr_col/parked_file.h"
#include "platform/ascii_case.h"

namespace kr_col {
namespace {

// A number from 1 (a record of a file, an entry of the parked file); 0
// when the word is none.
int32_t number_of(const std::string& word) {
  // Five digits at most keeps the value within 99999, so strtol's result always fits int32_t. A
  // sign, a space or a letter fails the digit test, and "0" converts to 0, which numbers_of
  // refuses just as it does a word that is no number. Leading zeros are accepted: "007" is 7.
  if (word.empty() || word.size() > 5 || word.find_first_not_of("0123456789") != std::string::npos) {
    return 0;
  }
  return static_cast<int32_t>(std::strtol(word.c_str(), nullptr, 10));
}

// The numbers of `words`, in order and each once; false, after a usage
// message, when one is no number.
bool numbers_of(const std::vector<std::string>& words, std::vector<int32_t>* numbers) {
  // Dropping repeats matters to both commands: a number kept twice would push two entries for one
  // record when parking and would make the count of records left too small. The words "3 1 03"
  // yield 3, 1, because the set compares values, not spellings.
  std::set<int32_t> seen;
  for (const std::string& word : words) {
    const int32_t number = number_of(word);
    if (number < 1) {
      usage_error(word + ": not a record number (1, 2, ...)");
      return false;
    }
    if (seen.insert(number).second) numbers->push_back(number);
  }
  return true;
}

std::string number_list(const std::vector<int32_t>& numbers) {
  std::string text;
  for (const int32_t number : numbers) {
    text += (text.empty() ? "" : ", ") + std::to_string(number);
  }
  return text;
}

// Copies are compared byte for byte, so two records that differ in a single space count as
// different ones. Callers take the count before anything is committed, since it is stored as the
// number of copies held before the move.
int32_t copies_in(const Collection& collection, const std::string& record) {
  return static_cast<int32_t>(
      std::count(collection.records.begin(), collection.records.end(), record));
}

// Parks `numbers` (from 1) of the collection file `name` of `moves`:
// entries written first, then the file without them. Prints what it did.
bool park_records(MoveDirectory* moves, const std::string& name,
                  const std::vector<int32_t>& numbers) {
  Collection collection;
  // A missing file is not a failed read: it comes back with exists false and no message, which is
  // why that case gets its own error below.
  if (!moves->read_collection(name, &collection)) return false;
  if (!collection.exists) {
    print_error(moves->shown(name) + ": No such file or directory");
    return false;
  }
  const int32_t held = static_cast<int32_t>(collection.records.size());
  // Every number is checked before the first entry is pushed, so one number out of range leaves
  // the entries as they were and nothing is committed.
  for (const int32_t number : numbers) {
    if (number > held) {
      print_error(moves->shown(name) + ": has no record " + std::to_string(number) + " (it holds " +
                  std::to_string(held) + ")");
      return false;
    }
  }
  // The collection is not changed while entries are added, so the numbers keep pointing at the
  // records the user meant, and each count is the one from before the move. With records A, B, A
  // and the numbers 1 and 3, both entries carry a count of 2.
  for (const int32_t number : numbers) {
    const std::string& record = collection.records[number - 1];
    moves->entries().push_back(
        {ParkedEntry::State::kParking, name, copies_in(collection, record), record});
  }
  if (!moves->commit()) return false;
  // The subtraction cannot wrap below zero, because the numbers are distinct and none exceeds the
  // records held: 5 held and 2 parked leave 3.
  const size_t left = collection.records.size() - numbers.size();
  print_line(moves->shown(name) + ": parked " + (numbers.size() == 1 ? "record " : "records ") +
             number_list(numbers) + " in " + moves->shown(kParkedName) +
             (left == 0 ? "; it held no more records and is removed from the draw"
                        : "; " + std::to_string(left) + " left"));
  return true;
}

}  // namespace

int run_park(const std::vector<std::string>& words) {
  hosted::CommandLine line;
  if (!read_command_words("park", words, {}, &line)) return kExitUsage;
  const std::vector<std::string>& operands = line.operands;
  if (operands.size() < 2 || operands[0].empty()) return usage_error("park takes FILE N...");
  std::vector<int32_t> numbers;
  if (!numbers_of({operands.begin() + 1, operands.end()}, &numbers)) return kExitUsage;
  CollectionFile file;
  if (!find_collection_file(operands[0], Wanted::kCollectionsAndPending, &file)) return kExitUsage;
  // Cutting the length of the name off the end leaves the directory with its slash, or nothing
  // when the file was shown without one: "colors/A.COL" gives "colors/".
  const std::string shown_directory = file.shown.substr(0, file.shown.size() - file.name.size());
  MoveDirectory moves(file.directory, shown_directory);
  // This must come before the file is read: open() may finish an earlier move that rewrites this
  // very file, and the record numbers are applied to what it holds afterwards.
  if (!moves.open()) return kExitProblems;
  return park_records(&moves, file.name, numbers) ? kExitFine : kExitProblems;
}

int run_unpark(const std::vector<std::string>& words) {
  hosted::CommandLine line;
  if (!read_command_words("unpark", words, {{"into", "NAME"}}, &line)) return kExitUsage;
  const std::string into = line.value("into");
  const std::vector<std::string>& rest = line.operands;
  if (rest.size() < 2) return usage_error("unpark takes PARKED N... [--into FILE]");
  std::vector<int32_t> numbers;
  if (!numbers_of({rest.begin() + 1, rest.end()}, &numbers)) return kExitUsage;
  // PARKED is the parked file of a color directory; --into names a
  // collection file beside it.
  const hosted::HostPath parked = hosted::find_host_path(rest[0]);
  const std::string directory = hosted::directory_part(parked.path);
  const std::string parked_name = hosted::name_part(parked.path);
  // The name may be typed in any ASCII case, but messages spell it as kParkedName from here on.
  if (!platform::equal_ignoring_ascii_case(parked_name.c_str(), kParkedName)) {
    return usage_error(rest[0] + ": not a parked file (" + kParkedName + ")");
  }
  // A slash is refused because the target has to lie in the one directory that `moves` holds.
  // Testing given() rather than an empty value puts an empty --into through the name check too,
  // instead of quietly taking it for no option.
  if (line.given("into") && (into.find('/') != std::string::npos || !collection_name(into))) {
    return usage_error("--into " + into + ": the name of a collection file (" + collection_names() +
                       ") beside the parked file");
  }
  // The directory is cut from the operand as typed, not from the path found on the host, so
  // messages repeat the user's spelling.
  const size_t slash = rest[0].rfind('/');
  const std::string shown_directory =
      slash == std::string::npos ? "" : rest[0].substr(0, slash + 1);
  MoveDirectory moves(directory, shown_directory);
  if (!moves.open()) return kExitProblems;
  std::vector<ParkedEntry>& entries = moves.entries();
  if (entries.empty()) {
    print_error(moves.shown(kParkedName) + ": No such file or directory, or no record parked");
    return kExitProblems;
  }
  // All numbers are checked before any entry is changed, so that a bad one cannot leave the
  // request half applied.
  for (const int32_t number : numbers) {
    if (number > static_cast<int32_t>(entries.size())) {
      print_error(moves.shown(kParkedName) + ": has no record " + std::to_string(number) +
                  " (it holds " + std::to_string(entries.size()) + ")");
      return kExitProblems;
    }
  }
  // The copies each target holds before, read once per file.
  std::vector<std::string> targets;
  for (const int32_t number : numbers) {
    ParkedEntry& entry = entries[number - 1];
    const std::string target = into.empty() ? entry.collection : into;
    Collection collection;
    // Leaving here after some entries were changed alters them only in memory, since the parked
    // file is not written before commit(). A missing target is no error: it has no records, so the
    // count before is 0.
    if (!moves.read_collection(target, &collection)) return kExitProblems;
    entry.state = ParkedEntry::State::kReturning;
    // The entry takes on the target's name, because a BACK line names the file the record goes
    // into. After --into, the collection it originally came from is no longer recorded.
    entry.collection = target;
    entry.copies_before = copies_in(collection, entry.record);
    targets.push_back(target);
  }
  if (!moves.commit()) return kExitProblems;
  // The report uses `targets`, which runs parallel to `numbers`, so it does not depend on what
  // commit() has done to the entries.
  for (size_t i = 0; i < numbers.size(); ++i) {
    print_line(moves.shown(kParkedName) + ": record " + std::to_string(numbers[i]) +
               " put back into " + moves.shown(targets[i]));
  }
  return kExitFine;
}

}  // namespace kr_col
