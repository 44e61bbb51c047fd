// The error exit: the code's message, then the end of the program.
#include "common/error_exit.h"

#include "common/console_texts.h"
#include "common/output.h"
#include "common/text.h"
#include "platform/platform.h"

void fail(ErrorCode code) {
  state.error_code = code;
  const texts::Error& error = texts::error_of(code);
  // The names its row gives, in order; a message fills only its own %s.
  const char* first = error.names == texts::ErrorNames::kUnwrittenName ? state.unwritten_name
                                                                       : state.source_name;
  print_format(error.message, first, state.new_name);
  platform::exit_program(1);
}

void fail_naming(ErrorCode code, char (&slot)[kSourceNameSize], const char* name) {
  if (!copy_text(slot, name)) slot[0] = '\0';
  fail(code);
}
