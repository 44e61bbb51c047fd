// Replacing the color file, with the errors the modes end on.
#include "modes/xcolor_file.h"

#include "colordata/file_names.h"
#include "common/error_exit.h"
#include "common/program_state.h"
#include "common/text.h"

void xcheck_color_file(platform::Target* target) {
  if (!color_file_replaceable(state.color_directory, target)) fail(kCannotOpenColorFile);
}

void xwrite_color_file(const platform::Target& target, const ColorFileLines& lines) {
  switch (write_color_file(state.color_directory, target, lines)) {
    case ColorFileWrite::kWritten:
      return;
    case ColorFileWrite::kNoTempFile:
      fail(kCannotOpenColorFile);
    case ColorFileWrite::kNotWritten:
      fail_naming(kWriteFailed, state.unwritten_name, kColorFileName);
  }
}
