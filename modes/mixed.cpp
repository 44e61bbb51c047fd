// Mixed mode: chooses random-select or divine-will mode by the ratio. The
// chosen mode seeds again, so within the same second its first draw repeats
// the value that chose it, as the tool has always drawn.
#include "common/output.h"
#include "common/program_state.h"
#include "common/console_texts.h"
#include "modes/modes.h"
#include "modes/random_draw.h"

void xrun_mixed_mode() {
  seed_from_clock();
  if (choice_draw() > state.divine_will_ratio) {
    print(texts::kChoseRandomSelect);
    xrun_random_select_mode();
  } else {
    print(texts::kChoseDivineWill);
    xrun_divine_will_mode();
  }
}
