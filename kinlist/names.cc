#include "kinlist/names.h"

#include <algorithm>
#include <vector>

#include "familydb/messages.h"
#include "familydb/open_database.h"
#include "platform/file_name.h"
#include "platform/file_read.h"
#include "platform/scoped_file.h"

namespace kin {
namespace {

const char MSG_NO_NUMBERS[] =
    "\"%s\" does not say which individual is which RIN: neither its RIN "
    "lines nor its cross-references give each individual a number of its "
    "own (the first without: @%s@, line %u)";
const char MSG_OTHER_PARENTS[] =
    "\"%s\" does not describe this database: RIN %u has other parents there "
    "(@%s@, line %u)";
const char MSG_OTHER_SPOUSES[] =
    "\"%s\" does not describe this database: RIN %u has other spouses there "
    "(@%s@, line %u)";
const char MSG_HUSBAND_FEMALE[] =
    "\"%s\" does not describe this database: RIN %u is a husband here and "
    "SEX F there (@%s@, line %u)";
const char MSG_WIFE_MALE[] =
    "\"%s\" does not describe this database: RIN %u is a wife here and SEX M "
    "there (@%s@, line %u)";
const char MSG_NOT_THERE[] =
    "\"%s\" does not describe this database: RIN %u is not there";
const char SOURCE_BY_RIN_LINES[] =
    "names from %s: %u individuals, matched by their RIN lines\n";
const char SOURCE_BY_XREFS[] =
    "names from %s: %u individuals, matched by the numbers in their "
    "cross-references\n";
const char NAMES_SUMMARY[] =
    "names: %u shown, %u withheld where %s and the database disagree, %u not "
    "in %s\n";

// The largest RIN a database can hold.
constexpr uint32_t MAX_RIN = 65535;
// A number that no RIN has: a link in the file to no record.
constexpr uint32_t NO_RIN = 0xFFFFFFFFu;

// Where a record and the database part.
enum Disagreement : uint8_t {
  AGREES,
  OTHER_PARENTS,
  OTHER_SPOUSES,
  HUSBAND_FEMALE,
  WIFE_MALE,
  NOT_THERE,
  LINK_BEYOND,
};

// The number of a cross-reference: letters, then digits and nothing else.
uint32_t xref_number(std::string_view xref) {
  size_t i = 0;
  while (i < xref.size() && ((xref[i] >= 'A' && xref[i] <= 'Z') ||
                             (xref[i] >= 'a' && xref[i] <= 'z'))) {
    ++i;
  }
  if (i == xref.size()) return 0;
  uint32_t n = 0;
  for (; i < xref.size(); ++i) {
    if (xref[i] < '0' || xref[i] > '9') return 0;
    n = n * 10 + static_cast<uint32_t>(xref[i] - '0');
    if (n > MAX_RIN) return 0;
  }
  return n;
}

// Gives each record the RIN of `number_of` under one way of matching, and
// each RIN its record in *by_rin; false, with the first record that has
// no number of its own in *first_without, when some record has none.
template <typename NumberOf>
bool number_records(const GedcomFile& file, NumberOf number_of,
                    std::vector<uint32_t>* rins, std::vector<uint32_t>* by_rin,
                    size_t* first_without) {
  rins->assign(file.individuals.size(), 0);
  by_rin->assign(MAX_RIN + 1, GEDCOM_NONE);
  for (size_t i = 0; i < file.individuals.size(); ++i) {
    uint32_t n = number_of(file.individuals[i]);
    if (n == 0 || n > MAX_RIN || (*by_rin)[n] != GEDCOM_NONE) {
      *first_without = i;
      return false;
    }
    (*rins)[i] = n;
    (*by_rin)[n] = static_cast<uint32_t>(i);
  }
  return true;
}

// The sides of an individual in the marriages that name it.
enum : uint8_t {
  SIDE_HUSBAND = 1,
  SIDE_WIFE = 2,
  // One of them names a partner beyond INDIV2.DAT.
  SIDE_PARTNER_BEYOND = 4,
};

// The partners of each RIN in the marriages that name it, and the sides it
// takes there.
struct DatabaseSpouses {
  std::vector<uint32_t> begin;  // by RIN, individual_count + 2
  std::vector<uint16_t> partners;
  std::vector<uint8_t> sides;  // by RIN
};

DatabaseSpouses database_spouses(const FamilyTables& tables) {
  DatabaseSpouses d;
  unsigned count = tables.individual_count;
  d.begin.assign(count + 2u, 0);
  d.sides.assign(count + 1u, 0);
  auto in_range = [&](uint16_t rin) { return rin >= 1 && rin <= count; };
  auto beyond = [&](uint16_t rin) -> uint8_t {
    return rin > count ? SIDE_PARTNER_BEYOND : 0;
  };
  for (unsigned m = 1; m <= tables.marriage_count; ++m) {
    const MarriageEntry& e = tables.marriages[m];
    if (in_range(e.husband)) ++d.begin[e.husband + 1u];
    if (in_range(e.wife)) ++d.begin[e.wife + 1u];
  }
  for (unsigned r = 1; r <= count + 1u; ++r) d.begin[r] += d.begin[r - 1];
  d.partners.resize(d.begin[count + 1u]);
  std::vector<uint32_t> next(d.begin.begin(), d.begin.end() - 1);
  for (unsigned m = 1; m <= tables.marriage_count; ++m) {
    const MarriageEntry& e = tables.marriages[m];
    if (in_range(e.husband)) {
      d.partners[next[e.husband]++] = e.wife;
      d.sides[e.husband] |= SIDE_HUSBAND | beyond(e.wife);
    }
    if (in_range(e.wife)) {
      d.partners[next[e.wife]++] = e.husband;
      d.sides[e.wife] |= SIDE_WIFE | beyond(e.husband);
    }
  }
  return d;
}

struct Matcher {
  const GedcomFile& file;
  const FamilyTables& tables;
  const DatabaseSpouses& spouses;
  const std::vector<uint32_t>& rins;  // by record

  // The RIN of a link to an individual: 0 for none.
  uint32_t rin_of(uint32_t individual) const {
    if (individual == GEDCOM_NONE) return 0;
    if (individual == GEDCOM_DANGLING) return NO_RIN;
    return rins[individual];
  }

  bool same_parents(unsigned rin, const GedcomIndividual& ind) const {
    uint16_t m = tables.individuals[rin].parents_marriage;
    if (m > tables.marriage_count) return false;
    uint32_t father = m == 0 ? 0 : tables.marriages[m].husband;
    uint32_t mother = m == 0 ? 0 : tables.marriages[m].wife;
    if (ind.parents == GEDCOM_DANGLING) return false;
    if (ind.parents == GEDCOM_NONE) return father == 0 && mother == 0;
    const GedcomFamily& f = file.families[ind.parents];
    return rin_of(f.husband) == father && rin_of(f.wife) == mother;
  }

  bool same_spouses(unsigned rin, uint32_t record, std::vector<uint32_t>* here,
                    std::vector<uint32_t>* there) const {
    const GedcomIndividual& ind = file.individuals[record];
    here->assign(spouses.partners.begin() + spouses.begin[rin],
                 spouses.partners.begin() + spouses.begin[rin + 1]);
    there->clear();
    for (uint32_t k = 0; k < ind.spouse_count; ++k) {
      uint32_t family = file.links[ind.spouse_begin + k];
      uint32_t partner = NO_RIN;
      if (family != GEDCOM_DANGLING) {
        const GedcomFamily& f = file.families[family];
        if (f.husband == record) {
          partner = rin_of(f.wife);
        } else if (f.wife == record) {
          partner = rin_of(f.husband);
        }
      }
      there->push_back(partner);
    }
    if (here->size() != there->size()) return false;
    std::sort(here->begin(), here->end());
    std::sort(there->begin(), there->end());
    return *here == *there;
  }

  Disagreement compare(unsigned rin, uint32_t record,
                       std::vector<uint32_t>* here,
                       std::vector<uint32_t>* there) const {
    const GedcomIndividual& ind = file.individuals[record];
    if (!same_parents(rin, ind)) return OTHER_PARENTS;
    if (!same_spouses(rin, record, here, there)) return OTHER_SPOUSES;
    uint8_t side = spouses.sides[rin] & (SIDE_HUSBAND | SIDE_WIFE);
    if (side == SIDE_HUSBAND && ind.sex == 'F') return HUSBAND_FEMALE;
    if (side == SIDE_WIFE && ind.sex == 'M') return WIFE_MALE;
    return AGREES;
  }
};

// Whether a link that the matching reads of `rin` points beyond the end of
// its file: one of its record, one of its parents in their marriage, or
// a partner in a marriage that names it. Only the database check lists a
// database with such links; the individual's record there says nothing
// that a file could agree with.
bool links_beyond(const FamilyTables& tables, const DatabaseSpouses& spouses,
                  unsigned rin) {
  const unsigned individuals = tables.individual_count;
  const unsigned marriages = tables.marriage_count;
  const IndividualEntry& e = tables.individuals[rin];
  if (e.next_sibling > individuals || e.first_marriage > marriages ||
      e.parents_marriage > marriages) {
    return true;
  }
  if (e.parents_marriage != 0) {
    const MarriageEntry& parents = tables.marriages[e.parents_marriage];
    if (parents.husband > individuals || parents.wife > individuals) {
      return true;
    }
  }
  return (spouses.sides[rin] & SIDE_PARTNER_BEYOND) != 0;
}

void print_refusal(const std::string& label, Disagreement why, unsigned rin,
                   const GedcomFile& file, uint32_t record, FILE* err) {
  if (why == NOT_THERE) {
    fprintf(err, MSG_NOT_THERE, label.c_str(), rin);
    return;
  }
  const GedcomIndividual& ind = file.individuals[record];
  std::string xref = printable_gedcom_text(gedcom_xref(file, ind.xref));
  switch (why) {
    case OTHER_PARENTS:
      fprintf(err, MSG_OTHER_PARENTS, label.c_str(), rin, xref.c_str(),
              ind.line);
      return;
    case OTHER_SPOUSES:
      fprintf(err, MSG_OTHER_SPOUSES, label.c_str(), rin, xref.c_str(),
              ind.line);
      return;
    case HUSBAND_FEMALE:
      fprintf(err, MSG_HUSBAND_FEMALE, label.c_str(), rin, xref.c_str(),
              ind.line);
      return;
    case WIFE_MALE:
      fprintf(err, MSG_WIFE_MALE, label.c_str(), rin, xref.c_str(), ind.line);
      return;
    case AGREES:
    case NOT_THERE:
    case LINK_BEYOND:
      return;
  }
}

// Gives every record its RIN, *rins by record and *by_rin by RIN, by the
// RIN lines or else the cross-references, and says which in *matched_by;
// false, after the message, where neither numbers every record.
bool choose_numbers(const GedcomFile& file, const std::string& label,
                    std::vector<uint32_t>* rins, std::vector<uint32_t>* by_rin,
                    NameMatch* matched_by, FILE* err) {
  size_t without_rin = 0;
  *matched_by = MATCHED_BY_RIN_LINES;
  if (number_records(
          file, [](const GedcomIndividual& ind) { return ind.rin; }, rins,
          by_rin, &without_rin)) {
    return true;
  }
  size_t without_xref = 0;
  *matched_by = MATCHED_BY_XREFS;
  if (number_records(
          file,
          [&](const GedcomIndividual& ind) {
            return xref_number(gedcom_xref(file, ind.xref));
          },
          rins, by_rin, &without_xref)) {
    return true;
  }
  // Where some record has a RIN line, the file meant to be matched by
  // them, and its first record without one is the one to name.
  bool any_rin_line = std::any_of(
      file.individuals.begin(), file.individuals.end(),
      [](const GedcomIndividual& ind) { return ind.rin != GEDCOM_NONE; });
  const GedcomIndividual& ind =
      file.individuals[any_rin_line ? without_rin : without_xref];
  std::string xref = printable_gedcom_text(gedcom_xref(file, ind.xref));
  fprintf(err, MSG_NO_NUMBERS, label.c_str(), xref.c_str(), ind.line);
  return false;
}

// The entry of a RIN whose record agrees: its name as shown and its sex.
void show(const GedcomFile& file, const GedcomIndividual& ind, NameEntry* name,
          std::string* text) {
  std::string shown = display_name(gedcom_name(file, ind));
  name->state = NAME_SHOWN;
  name->begin = static_cast<uint32_t>(text->size());
  name->size = static_cast<uint32_t>(shown.size());
  *text += shown;
  name->sex = ind.sex == 'M'   ? SEX_MALE
              : ind.sex == 'F' ? SEX_FEMALE
                               : SEX_UNKNOWN;
}

}  // namespace

bool match_names(const GedcomFile& file, const std::string& label,
                 const FamilyTables& tables, NameTable* names, FILE* err) {
  NameTable table;
  std::vector<uint32_t> rins, by_rin;
  if (!choose_numbers(file, label, &rins, &by_rin, &table.matched_by, err)) {
    return false;
  }
  DatabaseSpouses spouses = database_spouses(tables);
  Matcher matcher{file, tables, spouses, rins};
  table.label = label;
  table.file_individuals = static_cast<uint32_t>(file.individuals.size());
  table.entries.resize(tables.individual_count + 1u);
  unsigned linked = 0, linked_agreeing = 0;
  unsigned first_rin = 0;
  Disagreement first_why = AGREES;
  std::vector<uint32_t> here, there;
  for (unsigned rin = 1; rin <= tables.individual_count; ++rin) {
    uint32_t record = by_rin[rin];
    const bool beyond = links_beyond(tables, spouses, rin);
    Disagreement why = record == GEDCOM_NONE ? NOT_THERE
                       : beyond              ? LINK_BEYOND
                                : matcher.compare(rin, record, &here, &there);
    NameEntry& name = table.entries[rin];
    if (why == AGREES) {
      show(file, file.individuals[record], &name, &table.text);
    } else {
      name.state = why == NOT_THERE ? NAME_ABSENT : NAME_WITHHELD;
    }
    const IndividualEntry& entry = tables.individuals[rin];
    // No link, or one beyond its file: no evidence either way, so that a
    // database damaged throughout keeps the names it can still show
    // rather than refusing the file.
    if (beyond || (entry.parents_marriage == 0 && entry.first_marriage == 0 &&
                   spouses.sides[rin] == 0)) {
      continue;
    }
    ++linked;
    if (why == AGREES) {
      ++linked_agreeing;
    } else if (first_why == AGREES) {
      first_rin = rin;
      first_why = why;
    }
  }
  if (linked_agreeing * 2u < linked) {
    print_refusal(label, first_why, first_rin, file, by_rin[first_rin], err);
    return false;
  }
  *names = std::move(table);
  return true;
}

namespace {

// The records of the GEDCOM file `path`; the file is closed on return.
bool read_names_file(const std::string& path, const std::string& charset,
                     GedcomFile* gedcom, FILE* err) {
  ScopedFile file;
  SystemResult opened = open_regular_file(path, "rb", &file);
  if (opened.failed()) {
    DatabaseOpen how;  // the words of a tool that only reads
    how.err = err;
    print_open_failure(opened, path.c_str(), how);
    return false;
  }
  GedcomReader reader;
  if (!start_gedcom(path, charset, &reader, err)) return false;
  std::vector<unsigned char> block(65536);
  for (;;) {
    size_t got = 0;
    SystemResult read = read_some(file.get(), block.data(), block.size(), &got);
    if (read.failed()) {
      fprintf(err, MSG_READ, read.error, path.c_str());
      return false;
    }
    if (got == 0) break;
    if (!read_gedcom_block(&reader, block.data(), got, err)) return false;
  }
  // Only read; a failed close loses nothing.
  return finish_gedcom(&reader, gedcom, err);
}

}  // namespace

bool load_names(const std::string& path, const std::string& charset,
                const FamilyTables& tables, NameTable* names, FILE* err) {
  GedcomFile gedcom;
  return read_names_file(path, charset, &gedcom, err) &&
         match_names(gedcom, path, tables, names, err);
}

void print_names_source(const NameTable& names, FILE* out) {
  if (names.matched_by == MATCHED_BY_RIN_LINES) {
    fprintf(out, SOURCE_BY_RIN_LINES, names.label.c_str(),
            names.file_individuals);
  } else {
    fprintf(out, SOURCE_BY_XREFS, names.label.c_str(), names.file_individuals);
  }
}

std::string name_column(const NameTable& names, unsigned rin) {
  if (rin >= names.entries.size()) return std::string();
  const NameEntry& e = names.entries[rin];
  switch (e.state) {
    case NAME_SHOWN:
      return names.text.substr(e.begin, e.size);
    case NAME_WITHHELD:
      return "?";
    case NAME_ABSENT:
      break;
  }
  return std::string();
}

Sex file_sex(const NameTable& names, unsigned rin) {
  return rin < names.entries.size() ? names.entries[rin].sex : SEX_UNKNOWN;
}

void count_name(const NameTable& names, unsigned rin, NameCounts* counts) {
  NameState state =
      rin < names.entries.size() ? names.entries[rin].state : NAME_ABSENT;
  switch (state) {
    case NAME_SHOWN:
      ++counts->shown;
      return;
    case NAME_WITHHELD:
      ++counts->withheld;
      return;
    case NAME_ABSENT:
      ++counts->absent;
      return;
  }
}

void print_names_summary(const NameTable& names, const NameCounts& counts,
                         FILE* out) {
  fprintf(out, NAMES_SUMMARY, counts.shown, counts.withheld,
          names.label.c_str(), counts.absent, names.label.c_str());
}

}  // namespace kin
