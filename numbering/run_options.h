#ifndef NUMBERING_RUN_OPTIONS_H_
#define NUMBERING_RUN_OPTIONS_H_

#include <cstdint>

namespace kin {

// The settings of one run; the defaults are those of "-r1 +a +d +o". Both
// numbering phases read them; only the numbering tool's parsing sets them.
struct RunOptions {
  bool number_ancestors = true;
  bool number_descendants = true;
  bool overwrite_ids = true;
  bool base_is_couple = false;  // base_number is an MRIN, not a RIN
  uint16_t base_number = 1;
};

}  // namespace kin

#endif  // NUMBERING_RUN_OPTIONS_H_
