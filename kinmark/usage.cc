/*
 * Holds the one definition of the usage text, a single literal joined from adjacent pieces.
 */
#include "kinmark/usage.h"

namespace kin {

// A const array would be private to this file by default; the extern declaration in usage.h lets
// others link to it.
const char USAGE_TEXT[] =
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
