// Directory search on MS-DOS: find first and find next with attribute 0.
// DOS keeps its search state in the disk transfer area (DTA), so each
// record's backend bytes are the DTA, set again before every call in case
// anything moved it in between. File not found, path not found and no more
// files mean nothing (more) matches; any other error (a disk error answered
// Fail, a denied network drive) means the directory could not be read.
#include "platform/dos/intcall.h"
#include "platform/dos/names.h"
#include "platform/platform.h"

namespace {

// Where find first/next put the result in the DTA.
constexpr int kSizeAt = 0x1A;
constexpr int kNameAt = 0x1E;
constexpr int kDtaSize = 43;
static_assert(sizeof(platform::FindRecord::backend) >= kDtaSize, "the DTA must fit the record");

platform::SearchStatus search(uint16_t function, const char* pattern,
                              platform::FindRecord* record) {
  dos::Registers set_dta = {0x1A00, 0, 0, dos::offset_of(record->backend), 0, 0, false};
  dos::intcall(&set_dta);
  dos::Registers regs = {function, 0, 0, dos::offset_of(pattern), 0, 0, false};  // cx: attribute 0
  dos::intcall(&regs);
  if (regs.carry) {
    return dos::nothing_matches(regs.ax) ? platform::kNoMatch : platform::kUnreadable;
  }
  const uint8_t* dta = record->backend;
  int i = 0;
  for (; i < platform::kNameSize - 1 && dta[kNameAt + i] != 0; ++i) {
    record->name[i] = static_cast<char>(dta[kNameAt + i]);
  }
  record->name[i] = '\0';
  uint32_t size = 0;
  for (int byte = 3; byte >= 0; --byte) size = (size << 8) | dta[kSizeAt + byte];
  record->size = static_cast<int32_t>(size);
  record->matches = -1;  // DOS tells only one at a time
  return platform::kFound;
}

}  // namespace

namespace platform {

SearchStatus find_file(Directory* directory, const char* pattern, FindRecord* record,
                       const char* also) {
  SearchStatus status = kNoMatch;
  if (record->name[0] != '\0') {
    status = search(0x4F00, nullptr, record);
  } else {
    record->matched = 0;
  }
  // When the files of one pattern are done, find first of the next one:
  // `matched` counts them (kMatchesPattern, then kMatchesAlso).
  while (status == kNoMatch && record->matched < (also != nullptr ? kMatchesAlso : kMatchesPattern)) {
    ++record->matched;
    char path[dos::kPathSize];
    if (dos::join(*directory, record->matched == kMatchesPattern ? pattern : also, path)) {
      status = search(0x4E00, path, record);
    }
  }
  return status;
}

}  // namespace platform
