/*
 * Turns a run's switches into RunOptions in one pass from left to right, and holds the usage text
 * that describes them. Each argument is a sign, a letter in either case and, for M and R, a
 * number; a later switch overwrites what an earlier one set. The caller's struct is written only
 * after the whole list has been accepted.
 */
#include "numbering/switches.h"

#include "familydb/familydb.h"

namespace kin {

bool parse_run_options(int argc, const char* const* argv, RunOptions* options) {
  RunOptions parsed;
  for (int i = 0; i < argc; ++i) {
    const char* arg = argv[i];
    if (arg[0] != '-' && arg[0] != '+') return false;
    bool on = arg[0] == '+';
    // For "-" alone this is the terminating null, which ends in the default case; an empty
    // argument has already failed the sign test.
    char letter = arg[1];
    if (letter >= 'a' && letter <= 'z')
      letter = static_cast<char>(letter - 'a' + 'A');
    switch (letter) {
      case 'A':
        parsed.number_ancestors = on;
        break;
      case 'D':
        parsed.number_descendants = on;
        break;
      case 'O':
        parsed.overwrite_ids = on;
        break;
      case 'M':
      case 'R':
        // The sign means nothing here; the number is the first run of
        // digits after the letter, as in a record count.
        parsed.base_is_couple = letter == 'M';
        // The cast keeps the low 16 bits, so 65537 becomes 1.
        parsed.base_number = static_cast<uint16_t>(leading_number(arg + 2));
        break;
      default:  // another letter, or an argument of one character
        return false;
    }
  }
  *options = parsed;
  return true;
}

const char KINMARK_USAGE_TEXT[] =
    "KINMARK - automatically set the ID fields in a VELDRA database.\n"
    "Usage: kinmark [options], where options is any combination of the "
    "following:\n"
    "       -r# = The RIN of the base individual\n"
    "       -m# = The MRIN of the base couple\n"
    "       -a  = Don't number ancestors (descendant scheme only)\n"
    "       +a  = Number ancestors\n"
    "       -d  = Don't number descendants (ancestor scheme only)\n"
    "       +d  = Number descendants\n"
    "       -o  = Do not overwrite pre-existing IDs.\n"
    "       +o  = Overwrite pre-existing IDs.\n"
    "The default command-line is: -r1 +a +d +o.  If conflicting switches are\n"
    "present, then the last one to appear on the command line will take "
    "effect.";

}  // namespace kin
