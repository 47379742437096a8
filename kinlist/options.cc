#include "kinlist/options.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "familydb/undo_file.h"
#include "kinlist/explain.h"
#include "numbering/switches.h"

namespace kin {
namespace {

// After kinmark's usage text, which ends without a line break.
const char MSG_BAD_PREVIEW_SWITCH[] =
    "\n--preview takes kinmark's switches, and kinmark refuses \"%s\".";
// After that, where the refused switch is one of kinlist's own options.
const char MSG_LIST_OPTIONS_FIRST[] =
    "\nkinlist's own options go before --preview.";
const char MSG_CHECK_ALONE[] =
    "--check goes together with --csv and --names only; nothing was "
    "checked!";

}  // namespace

const char KINLIST_USAGE_TEXT[] =
    "KINLIST - list the ID fields of a VELDRA database.\n"
    "Usage: kinlist [options], in the directory of the database, where "
    "options is\n"
    "any combination of the following:\n"
    "       --explain    = Say what each ID means, as a path from the base\n"
    "       --order=id   = List in genealogical order, by ID\n"
    "       --order=rin  = List in RIN order (the default)\n"
    "       --csv        = Write CSV with a header line, for a spreadsheet\n"
    "       --changes    = List what the last writing run changed\n"
    "       --relation   = Name what each individual is to the base\n"
    "       --tree       = Draw the numbered family as a tree\n"
    "       --names FILE = Show each one's name from FILE, the family's "
    "GEDCOM\n"
    "                      export, beside the RIN\n"
    "       --charset NAME = Read FILE in this character set, whatever it "
    "says\n"
    "       --check      = List every fault of the database at once; goes\n"
    "                      with --csv and --names only\n"
    "       --preview SWITCH... = List what kinmark with these switches "
    "would\n"
    "                      change, writing nothing; takes the rest of the "
    "line\n"
    "       --help       = Show this text\n"
    "       --version    = Show the version\n"
    "Examples: kinlist --relation --order=id  (what each one is to the "
    "base)\n"
    "          kinlist --tree                 (the numbered family as a "
    "tree)\n"
    "          kinlist --names FAMILY.GED --relation  (who is who, by "
    "name)\n"
    "          kinlist --preview -m5 -a       (what kinmark -m5 -a would "
    "change)\n"
    "kinlist never writes a file.\n"
    "Manual: man kinlist, or man\\kinlist.txt in the Windows zip.";

namespace {

// The switches after --preview, each checked as kinmark checks it. Each of
// kinmark's switches stands alone, so the one it refuses is the first that
// fails alone.
bool take_preview_switches(int first, int argc, const char* const* argv,
                           ListOptions* options) {
  options->preview = true;
  for (int j = first; j < argc; ++j) {
    RunOptions run;
    if (!parse_run_options(1, &argv[j], &run)) {
      options->switch_refused = true;
      options->refused_switch = argv[j];
      return false;
    }
    options->preview_switches.push_back(argv[j]);
  }
  return true;
}

using Flag = bool ListOptions::*;

// The flag that a plain option sets, or null for an argument that is none.
Flag option_flag(const char* arg) {
  static const struct {
    const char* name;
    Flag flag;
  } kFlags[] = {
      {"--explain", &ListOptions::explain},
      {"--csv", &ListOptions::csv},
      {"--changes", &ListOptions::changes},
      {"--relation", &ListOptions::relation},
      {"--tree", &ListOptions::tree},
      {"--check", &ListOptions::check},
      {"--help", &ListOptions::help},
      {"--version", &ListOptions::version},
  };
  for (const auto& f : kFlags) {
    if (std::strcmp(arg, f.name) == 0) return f.flag;
  }
  return nullptr;
}

// Whether `arg` is one of kinlist's options, in a form it takes.
bool is_list_option(const char* arg) {
  return option_flag(arg) != nullptr || std::strcmp(arg, "--order=id") == 0 ||
         std::strcmp(arg, "--order=rin") == 0 ||
         std::strcmp(arg, "--preview") == 0 ||
         std::strcmp(arg, "--names") == 0 || std::strcmp(arg, "--charset") == 0;
}

}  // namespace

bool parse_list_options(int argc, const char* const* argv,
                        ListOptions* options) {
  bool charset = false;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (Flag flag = option_flag(arg)) {
      options->*flag = true;
    } else if (std::strcmp(arg, "--names") == 0 && i + 1 < argc) {
      options->names = true;
      options->names_file = argv[++i];
    } else if (std::strcmp(arg, "--charset") == 0 && i + 1 < argc) {
      charset = true;
      options->charset = argv[++i];
    } else if (std::strcmp(arg, "--order=id") == 0) {
      options->order_by_id = true;
      options->order_given = true;
    } else if (std::strcmp(arg, "--order=rin") == 0) {
      options->order_by_id = false;
      options->order_given = true;
    } else if (std::strcmp(arg, "--preview") == 0) {
      return take_preview_switches(i + 1, argc, argv, options) &&
             (options->names || !charset);
    } else {
      return false;
    }
  }
  // A character set of no file would be a setting that does nothing.
  return options->names || !charset;
}

bool options_go_together(const ListOptions& o) {
  if (!o.check) return true;
  if (!o.explain && !o.order_given && !o.changes && !o.relation && !o.tree &&
      !o.preview) {
    return true;
  }
  fputs(MSG_CHECK_ALONE, stderr);
  return false;
}

void print_refusal(const ListOptions& options) {
  // What follows --preview is kinmark's command line, so a switch refused
  // there is answered with the text that describes kinmark's switches; one
  // of kinlist's own options there was most likely meant for kinlist.
  if (!options.switch_refused) {
    fputs(KINLIST_USAGE_TEXT, stderr);
    return;
  }
  fputs(KINMARK_USAGE_TEXT, stderr);
  fprintf(stderr, MSG_BAD_PREVIEW_SWITCH,
          printable_text(options.refused_switch).c_str());
  if (is_list_option(options.refused_switch.c_str())) {
    fputs(MSG_LIST_OPTIONS_FIRST, stderr);
  }
}

}  // namespace kin
