/*
 * Gives descendant IDs pass by pass over the individual and marriage tables, and checks the
 * numbering phase against the result. A person moves one way through the statuses: open,
 * provisional once offered an ID, frontier when that pass ends, and closed after being expanded.
 * Offers made in one pass therefore compete before any of them is built on. The comparison works
 * on two copies, so the caller's tables stay as they were, and it checks the progress dots before
 * the fields.
 */
#include "tests/reference_numbering.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "numbering/numbering.h"
#include "tests/test_streams.h"

namespace kintest {
namespace {

using kin::FamilyTables;
using kin::IndividualEntry;
using kin::MarriageEntry;

// An open person takes any candidate; a provisional one changes its ID only where better_candidate
// returns 1. Closed and frontier people refuse, which keeps locked IDs and lets the passes come to
// an end.
bool offer(FamilyTables* t, const kin::RunOptions& options, unsigned person,
           const char* candidate) {
  IndividualEntry& entry = t->individuals[person];
  bool takes = entry.status == kin::STATUS_OPEN ||
               (entry.status == kin::STATUS_PROVISIONAL &&
                kin::better_candidate(options, candidate, entry.id) == 1);
  if (!takes) return false;
  kin::set_id(entry.id, candidate);
  entry.status = kin::STATUS_PROVISIONAL;
  return true;
}

// Child positions 1 to 168 and marriages 1 to 191 have a symbol of one byte
// from "1" and "A" up to code 255; later ones get no offer.
bool expand(FamilyTables* t, const kin::RunOptions& options, unsigned person) {
  const IndividualEntry& self = t->individuals[person];
  unsigned marriage = self.first_marriage;
  if (marriage == 0) return false;
  bool husband_side = t->marriages[marriage].husband == person;
  char candidate[16] = {};
  size_t prefix = kin::id_length(self.id);
  std::memcpy(candidate, self.id, prefix);
  // The dot is added once: an ID that already holds one is extended as it is.
  if (options.number_ancestors && std::memchr(candidate, '.', prefix) == 0) {
    candidate[prefix++] = '.';
  }
  bool result = false;
  uint64_t before = 0;
  uint64_t index = 0;
  for (; marriage != 0;) {
    const MarriageEntry& m = t->marriages[marriage];
    ++index;
    unsigned spouse = husband_side ? m.wife : m.husband;
    if (spouse != 0 && index <= 191) {
      candidate[prefix] = static_cast<char>(64 + index);
      result |= offer(t, options, spouse, candidate);
    }
    uint64_t count = 0;
    for (unsigned c = m.first_child; c != 0; c = t->individuals[c].next_sibling)
      ++count;
    // Each chain is numbered from its highest position down, and positions run on across
    // marriages: with two children and then three, the first chain gets 2, 1 and the second 5, 4,
    // 3.
    uint64_t position = before + count;
    for (unsigned c = m.first_child; c != 0;
         c = t->individuals[c].next_sibling) {
      if (position <= 168) {
        // Position 9 gives the digit 9, position 10 gives code 97, the letter a, and 168 gives
        // 255, the last code of one byte.
        candidate[prefix] =
            static_cast<char>(position <= 9 ? '0' + position : 87 + position);
        result |= offer(t, options, c, candidate);
      }
      --position;
    }
    before += count;
    marriage = husband_side ? m.husband_next : m.wife_next;
  }
  return result;
}

// The phase's dots, read back from what it printed on standard output.
unsigned count_dots(const std::string& printed, std::string* problem) {
  // The head ends in a dot of its own, which is not counted: "Setting descendant IDs..." gives 2.
  const std::string head = "Setting descendant IDs.";
  if (printed.compare(0, head.size(), head) != 0 ||
      printed.find_first_not_of('.', head.size()) != std::string::npos) {
    *problem = "the phase printed \"" + printed + "\"";
    return 0;
  }
  return static_cast<unsigned>(printed.size() - head.size());
}

}  // namespace

unsigned reference_descendant_ids(FamilyTables* t,
                                  const kin::RunOptions& options) {
  unsigned passes = 0;
  bool gave_ids;
  do {
    ++passes;
    gave_ids = false;
    for (unsigned rin = 1; rin <= t->individual_count; ++rin) {
      if (t->individuals[rin].status == kin::STATUS_FRONTIER) {
        gave_ids |= expand(t, options, rin);
      }
    }
    // Promotion waits for a second scan, so that a person numbered in this pass is not expanded in
    // it, whatever the RIN, and can still get a better offer.
    for (unsigned rin = 1; rin <= t->individual_count; ++rin) {
      kin::NumberingStatus& status = t->individuals[rin].status;
      if (status == kin::STATUS_FRONTIER) {
        status = kin::STATUS_CLOSED;
      } else if (status == kin::STATUS_PROVISIONAL) {
        status = kin::STATUS_FRONTIER;
      }
    }
  } while (gave_ids);
  // The last pass, which gives no ID, counts too: with nobody on the frontier the result is 1.
  return passes;
}

FamilyTables loaded_tables(const Database& db, bool overwrite_ids) {
  FamilyTables t = make_tables(db);
  // A first byte other than zero means an ID is present. Closed keeps that ID from being replaced
  // and its holder from being expanded.
  for (unsigned k = 1; !overwrite_ids && k <= t.individual_count; ++k) {
    if (t.individuals[k].id[0] != 0)
      t.individuals[k].status = kin::STATUS_CLOSED;
  }
  return t;
}

FamilyTables copy_tables(const FamilyTables& from) {
  FamilyTables t;
  t.individual_count = from.individual_count;
  t.individuals.reset(new IndividualEntry[from.individual_count + 1u]());
  std::memcpy(t.individuals.get(), from.individuals.get(),
              (from.individual_count + 1u) * sizeof(IndividualEntry));
  t.marriage_count = from.marriage_count;
  t.marriages.reset(new MarriageEntry[from.marriage_count + 1u]());
  std::memcpy(t.marriages.get(), from.marriages.get(),
              (from.marriage_count + 1u) * sizeof(MarriageEntry));
  return t;
}

std::string compare_descendant_phase(const FamilyTables& tables,
                                     const kin::RunOptions& options) {
  FamilyTables fast = copy_tables(tables);
  FamilyTables plain = copy_tables(tables);
  std::string problem;
  OutputCapture progress;
  kin::ChainTables chains;
  kin::build_chain_tables(fast, &chains);
  kin::assign_descendant_ids(&fast, &chains, options, progress.stream());
  unsigned dots = count_dots(progress.text(), &problem);
  if (!problem.empty()) return problem;
  unsigned passes = reference_descendant_ids(&plain, options);
  if (dots != passes) {
    return std::to_string(dots) + " dots, but the reference made " +
           std::to_string(passes) + " passes";
  }
  for (unsigned rin = 1; rin <= tables.individual_count; ++rin) {
    const IndividualEntry& a = fast.individuals[rin];
    const IndividualEntry& b = plain.individuals[rin];
    // The whole field is compared, so bytes left behind a shorter ID count as a difference.
    if (std::memcmp(a.id, b.id, kin::ID_LENGTH) != 0 || a.status != b.status) {
      return "RIN " + std::to_string(rin) + ": ID \"" +
             std::string(reinterpret_cast<const char*>(a.id), kin::ID_LENGTH) +
             "\" status " + std::to_string(a.status) +
             ", but the reference gives \"" +
             std::string(reinterpret_cast<const char*>(b.id), kin::ID_LENGTH) +
             "\" status " + std::to_string(b.status);
    }
  }
  return std::string();
}

}  // namespace kintest
