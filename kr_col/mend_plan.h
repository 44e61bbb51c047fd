// What mending a collection file changes: the same records in the same
// layout, each line where and as wide as the record arithmetic counts it,
// so that random-select mode draws every record the file holds. Palette and
// attribute values and their order stay; no text is lost, unless data names
// are cut on request.
#pragma once

#include <string>
#include <vector>

#include "hosted/collection_structure.h"

namespace kr_col {

struct MendPlan {
  std::string bytes;                  // the mended file, CR LF line ends
  std::vector<std::string> changes;   // what is changed, one line each
  std::vector<std::string> refusals;  // why it cannot be mended; empty when it can
};

// The mended form of a file whose structure is `structure` (one with
// problems). With `cut_names`, data names longer than the layout's width are
// cut to it. `shown_name` shows a data name in a change line.
MendPlan plan_mend(const hosted::Structure& structure, bool cut_names,
                   std::string (*shown_name)(std::string_view));

}  // namespace kr_col
