// Replacing the color file, with the errors the modes end on.
#include "modes/xcolor_file.h"

#include "colordata/file_names.h"
#include "common/error_exit.h"
#include "common/program_state.h"
#include "common/text.h"

void xcheck_color_file() {
  if (!color_file_replaceable(state.color_file_path)) fail(kCannotOpenColorFile);
}

void xwrite_color_file(const ColorFileLines& lines) {
  switch (write_color_file(state.directory, state.color_file_path, lines)) {
    case ColorFileWrite::kWritten:
      return;
    case ColorFileWrite::kNoTempFile:
      fail(kCannotOpenColorFile);
    case ColorFileWrite::kNotWritten:
      fail_naming(kWriteFailed, state.unwritten_name, kColorFileName);
  }
}
