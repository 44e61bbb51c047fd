// What mending a collection file changes: the same records in the same
// layout, each line where and as wide as the record arithmetic counts it,
// so that random-select mode draws every record the file holds. Palette and
// attribute values and their order stay; no text is lost, unless data names
// are cut on request. The mended file is made line by line as the file is
// read, so that what mending keeps does not grow with the file.
#pragma once

#include <stddef.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "hosted/collection_structure.h"

namespace kr_col {

using Note = std::function<void(const std::string&)>;

struct MendOptions {
  bool cut_names = false;  // data names longer than the layout's width cut to it
  std::string (*shown_name)(std::string_view) = nullptr;  // a data name in a change line
};

// The mended bytes (CR LF lines) of the file that `input` reads, whose
// summary is `summary`, as a source of its own. While it is read, `change`
// hears what is changed, `refusal` why it cannot be mended, and `doubt`
// what keeps a line as it is, which matters only where the mended file
// still has problems (any may be empty).
class MendedSource : public hosted::ByteSource {
 public:
  MendedSource(std::unique_ptr<hosted::ByteSource> input, const hosted::Summary& summary,
               const MendOptions& options, Note change = {}, Note refusal = {}, Note doubt = {});
  ~MendedSource() override;
  bool restart() override;
  size_t read(char* bytes, size_t count) override;
  bool failed() const override;

 private:
  class Mender;
  std::unique_ptr<hosted::ByteSource> input_;
  std::unique_ptr<Mender> mender_;
  std::unique_ptr<hosted::LineStream> lines_;
  std::string out_;  // mended bytes not yet read
  size_t at_ = 0;
};

// Why the file that `input` makes sources of cannot be mended, each told to
// `refusal` in order: what mending cannot do, then what the mended file
// would still show. The count of them; *records: the records the mended
// file holds. `pending`: the file is a pending file. False in
// *readable when a source failed.
size_t mend_refusals(const hosted::SourceMaker& input, const hosted::Summary& summary,
                     const MendOptions& options, bool pending, const Note& refusal,
                     int32_t* records, bool* readable);

struct MendPlan {
  std::string bytes;                  // the mended file, CR LF line ends
  std::vector<std::string> changes;   // what is changed, one line each
  std::vector<std::string> refusals;  // why it cannot be mended; empty when it can
};

// The whole plan for the bytes of a file with problems, in memory.
MendPlan plan_mend(std::string_view bytes, const MendOptions& options);

}  // namespace kr_col
