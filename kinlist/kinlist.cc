#include "kinlist/kinlist.h"

#include <cerrno>
#include <cstdio>
#include <map>
#include <string>

#include "familydb/familydb.h"
#include "familydb/scoped_file.h"

namespace kin {
namespace {

const char MSG_LISTING_UNWRITTEN[] = "Error #%d trying to write the listing!";

// The ID as printable text: bytes outside printable ASCII, and the
// backslash that introduces an escape, are written as \xNN or \\.
std::string printable_id(const unsigned char* id) {
  std::string text;
  for (size_t i = 0; i < id_length(id); ++i) {
    unsigned char c = id[i];
    if (c == '\\') {
      text += "\\\\";
    } else if (c >= 0x20 && c < 0x7f) {
      text += static_cast<char>(c);
    } else {
      char escape[5];
      snprintf(escape, sizeof escape, "\\x%02x", c);
      text += escape;
    }
  }
  return text;
}

}  // namespace

const char KINLIST_USAGE_TEXT[] =
    "KINLIST - list the ID fields of a VELDRA database.\n"
    "Usage: kinlist, in the directory of the database; it takes no options.";

int kinlist_main(int argc, const char* const* /*argv*/) {
  // An argument is refused rather than ignored: a user who passes a file
  // name must not think it was listed.
  if (argc > 1) {
    fputs(KINLIST_USAGE_TEXT, stderr);
    return 1;
  }
  // Shared while the file is read, so that a run that writes it is neither
  // under way nor started meanwhile.
  FILE* lock = nullptr;
  if (!lock_individual_file(false, &lock)) return 1;
  ScopedFile held(lock);
  FamilyTables tables;
  if (!load_individual_table(true, &tables)) return 1;
  held.close();

  std::map<std::string, unsigned> holders;
  const IndividualEntry* people = tables.individuals.get();
  for (unsigned r = 1; r <= tables.individual_count; ++r) {
    const unsigned char* id = people[r].id;
    if (id[0] != 0) {
      ++holders[std::string(reinterpret_cast<const char*>(id), id_length(id))];
    }
  }
  unsigned ids = 0, shared = 0;
  for (const auto& h : holders) {
    ids += h.second;
    if (h.second > 1) ++shared;
  }
  for (unsigned r = 1; r <= tables.individual_count; ++r) {
    const unsigned char* id = people[r].id;
    if (id[0] == 0) continue;
    bool is_shared =
        holders[std::string(reinterpret_cast<const char*>(id), id_length(id))] >
        1;
    printf("%5u  %s%s\n", r, printable_id(id).c_str(),
           is_shared ? "  (shared)" : "");
  }
  printf("individuals: %u, IDs: %u, shared IDs: %u\n",
         unsigned{tables.individual_count}, ids, shared);
  return 0;
}

bool finish_listing() {
  // A write that failed before the flush left its number behind.
  int error = errno;
  bool ok = !ferror(stdout);
  errno = 0;
  if (fflush(stdout) != 0) {
    ok = false;
    error = errno;
  }
  errno = 0;
  if (fclose(stdout) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (!ok) fprintf(stderr, MSG_LISTING_UNWRITTEN, error);
  return ok;
}

}  // namespace kin
