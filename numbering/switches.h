// kinmark's switches: the settings of one numbering run, their parsing and
// the usage text that names them, shared by kinmark, which reads them from
// its command line, and kinlist, which reads them back from the run that
// KINUNDO.DAT records and takes them after --preview.

#ifndef NUMBERING_SWITCHES_H_
#define NUMBERING_SWITCHES_H_

#include <cstdint>

namespace kin {

// The settings of one run; the defaults are those of "-r1 +a +d +o". Both
// numbering phases read them; only parsing the numbering tool's switches
// sets them.
struct RunOptions {
  bool number_ancestors = true;
  bool number_descendants = true;
  bool overwrite_ids = true;
  bool base_is_couple = false;  // base_number is an MRIN, not a RIN
  uint16_t base_number = 1;
};

// Parses kinmark's switches (the arguments after the program's name). Returns
// false at the first argument that is not a switch; prints nothing. kinmark
// parses its command line with it, and kinlist the switches that KINUNDO.DAT
// recorded of a run.
bool parse_run_options(int argc, const char* const* argv, RunOptions* options);

// kinmark's usage text, which names these switches, without a line break at
// its end: kinmark's answer to a command line it refuses, and kinlist's to a
// switch after --preview that kinmark would refuse, so that the text that
// answers a refused switch is the one that describes the switches.
extern const char KINMARK_USAGE_TEXT[];

}  // namespace kin

#endif  // NUMBERING_SWITCHES_H_
