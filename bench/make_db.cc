// Writes the databases the benchmark times the tools on.
//
//   bench_make_db family COUNT SEED DIR   a realistic family of COUNT people
//   bench_make_db line COUNT DIR          one line of descent COUNT deep
//   bench_make_db shared COUNT DIR        COUNT individuals and marriages
//                                         sharing one marriage chain and
//                                         one chain of children
//   bench_make_db ladder COUNT DIR        COUNT individuals, each rung a
//                                         couple whose two children marry
//                                         each other
//   bench_make_db broken COUNT SEED DIR   COUNT individuals and COUNT / 2
//                                         marriages, every link of them
//                                         broken, for the database check
//
// Each DIR gets INDIV2.DAT, MARR2.DAT and kinmark.args, the switches that
// make the numbering start where it has most to do; the family, the line
// and the ladder also FAMILY.GED, their GEDCOM export, for kinlist --names.
// (The export of the shared chain would name every marriage in the chain of
// every individual, the square of the file.) The broken database gets a
// FAMILY.GED that says of each individual what its records say, as far as
// they lie within the files, so that the check names everyone it can. One
// line on standard output describes the database.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "familydb/layout.h"
#include "tests/family_gen.h"
#include "tests/gedcom_export.h"
#include "tests/testdb.h"

namespace kin {
namespace {

const char USAGE[] =
    "usage: bench_make_db family COUNT SEED DIR\n"
    "       bench_make_db line COUNT DIR\n"
    "       bench_make_db shared COUNT DIR\n"
    "       bench_make_db ladder COUNT DIR\n"
    "       bench_make_db broken COUNT SEED DIR\n";

// The generations a benchmark family spans, its founders' included.
const unsigned FAMILY_GENERATIONS = 32;

// The longest line of ancestors above each person, the person included.
// Parents are made before their children, but RINs are shuffled, so the
// depths are settled by repeated sweeps; a generated family spans at most 40
// generations, so this ends quickly.
std::vector<unsigned> generation_depths(const kintest::Database& db) {
  std::vector<unsigned> depth(db.people.size() + 1, 1);
  for (bool changed = true; changed;) {
    changed = false;
    for (size_t r = 1; r <= db.people.size(); ++r) {
      uint16_t m = db.people[r - 1].parents_marriage;
      if (m == 0) continue;
      const kintest::Marriage& parents = db.marriages[m - 1];
      unsigned d = 1;
      if (parents.husband != 0) d = depth[parents.husband] + 1;
      if (parents.wife != 0 && depth[parents.wife] + 1 > d) {
        d = depth[parents.wife] + 1;
      }
      if (d != depth[r]) {
        depth[r] = d;
        changed = true;
      }
    }
  }
  return depth;
}

// Founder couples, remarriages, cousin marriages, families of up to 15
// children and a few skip marks, as the generator makes them by default.
// How many people of a generation marry is chosen as the fewest that let the
// family reach `count` people within FAMILY_GENERATIONS, so that every size
// spans about as many generations.
kintest::Database realistic_family(unsigned count, uint64_t seed,
                                   unsigned* base, unsigned* generations) {
  kintest::FamilyShape shape;
  shape.founder_couples = 6;
  shape.generations = FAMILY_GENERATIONS;
  shape.max_individuals = count;
  shape.max_marriages = 65535;
  kintest::Database db;
  for (unsigned width = 4;; width += width / 16 + 1) {
    shape.generation_width = width;
    db = kintest::generate_family(shape, seed);
    if (db.people.size() >= count || width > count) break;
  }

  // The base is the first of the deepest-rooted people, so that the
  // ancestor phase climbs as far as the family reaches.
  std::vector<unsigned> depth = generation_depths(db);
  *base = 1;
  for (unsigned r = 1; r < depth.size(); ++r) {
    if (depth[r] > depth[*base]) *base = r;
  }
  *generations = depth[*base];
  return db;
}

// Every link a random number from 1 to 65,535: the links into individuals
// lie within the table when COUNT is 65,535, so that their chains loop,
// cross and share their tails, while about half of the links into the
// COUNT / 2 marriages lie beyond them; every ID one of 100, so that most
// are held more than once. The most findings per record that the check can
// meet, and so its most work.
kintest::Database broken_links(unsigned count, uint64_t seed) {
  kintest::SplitMix64 rng{seed};
  auto any = [&rng]() { return static_cast<uint16_t>(1 + rng.below(65535)); };
  kintest::Database db;
  db.people.resize(count);
  db.marriages.resize(count / 2);
  for (kintest::Person& p : db.people) {
    p.next_sibling = any();
    p.first_marriage = any();
    p.parents_marriage = any();
    p.id = "X" + std::to_string(rng.below(100));
  }
  for (kintest::Marriage& m : db.marriages) {
    m.husband = any();
    m.wife = any();
    m.first_child = any();
    m.husband_next = any();
    m.wife_next = any();
  }
  return db;
}

bool write_database(const kintest::Database& db, const std::string& dir,
                    const std::string& kinmark_args) {
  kintest::write_file(dir + "/INDIV2.DAT", kintest::indiv_file(db));
  kintest::write_file(dir + "/MARR2.DAT", kintest::marr_file(db));
  kintest::write_file(dir + "/kinmark.args", kinmark_args + "\n");
  std::string check = kintest::read_file(dir + "/INDIV2.DAT");
  if (check.size() != (db.people.size() + 1) * INDIV_RECORD_SIZE) {
    fprintf(stderr, "bench_make_db: could not write %s\n", dir.c_str());
    return false;
  }
  return true;
}

// What the records of a broken database say of each individual, where
// export_gedcom, which follows the chains, would never end: the parents'
// marriage and every marriage that names them, as far as the links lie
// within the files, and the sex of their side where they take one only.
kintest::GedcomExport records_export(const kintest::Database& db) {
  const size_t individuals = db.people.size();
  const size_t marriages = db.marriages.size();
  auto ref = [](const char* prefix, unsigned n, size_t count) {
    return n == 0 || n > count ? std::string() : prefix + std::to_string(n);
  };
  kintest::GedcomExport exported;
  exported.people.resize(individuals);
  for (unsigned r = 1; r <= individuals; ++r) {
    kintest::ExportPerson& p = exported.people[r - 1];
    p.xref = ref("I", r, individuals);
    p.rin = std::to_string(r);
    p.famc = ref("F", db.people[r - 1].parents_marriage, marriages);
  }
  std::vector<unsigned char> sides(individuals + 1, 0);
  for (unsigned m = 1; m <= marriages; ++m) {
    const kintest::Marriage& e = db.marriages[m - 1];
    exported.families.push_back({ref("F", m, marriages),
                                 ref("I", e.husband, individuals),
                                 ref("I", e.wife, individuals),
                                 {}});
    const uint16_t partners[] = {e.husband, e.wife};
    for (unsigned side = 0; side < 2; ++side) {
      const uint16_t r = partners[side];
      if (r == 0 || r > individuals) continue;
      exported.people[r - 1].fams.push_back(ref("F", m, marriages));
      sides[r] |= static_cast<unsigned char>(1u << side);
    }
  }
  for (unsigned r = 1; r <= individuals; ++r) {
    exported.people[r - 1].sex = sides[r] == 1 ? "M" : sides[r] == 2 ? "F" : "";
  }
  return exported;
}

// Writes the family's export as FAMILY.GED in `dir`, in UTF-8 and with an
// umlaut in every surname, so that kinlist decodes and aligns the names as
// it must for a real family's.
void write_gedcom(kintest::GedcomExport exported, const std::string& dir) {
  for (kintest::ExportPerson& p : exported.people) {
    p.name = "Given" + p.rin +
             " /Schr\xC3\xB6"
             "der/";
  }
  std::string text = kintest::gedcom_text(exported);
  const std::string ascii = "1 CHAR ASCII";
  text.replace(text.find(ascii), ascii.size(), "1 CHAR UTF-8");
  kintest::write_file(dir + "/FAMILY.GED", text);
}

unsigned count_argument(const char* text) {
  unsigned long n = strtoul(text, nullptr, 10);
  return n >= 2 && n <= 65535 ? static_cast<unsigned>(n) : 0;
}

int make_db_main(int argc, char** argv) {
  if (argc == 5 && strcmp(argv[1], "family") == 0 && count_argument(argv[2])) {
    unsigned base = 0, generations = 0;
    kintest::Database db =
        realistic_family(count_argument(argv[2]),
                         strtoull(argv[3], nullptr, 10), &base, &generations);
    if (!write_database(db, argv[4], "-r" + std::to_string(base))) return 1;
    write_gedcom(kintest::export_gedcom(db), argv[4]);
    unsigned skip = 0, remarried = 0;
    for (const kintest::Person& p : db.people) skip += p.mark == 'D';
    for (const kintest::Marriage& m : db.marriages) {
      remarried += m.husband_next != 0 || m.wife_next != 0;
    }
    printf(
        "%s: %zu individuals, %zu marriages, %u generations, %u skip "
        "marks, %u remarriages; base RIN %u\n",
        argv[4], db.people.size(), db.marriages.size(), generations, skip,
        remarried, base);
    return 0;
  }
  // The shapes numbered from RIN 1, each with what its line says of it.
  const struct {
    const char* name;
    kintest::Database (*make)(unsigned count);
    const char* what;
    bool gedcom;
  } kShapes[] = {
      {"line", kintest::line_of_descent, "in one line of descent", true},
      {"shared",
       [](unsigned count) { return kintest::shared_chain(count, count); },
       "in one shared marriage chain and one shared chain of children", false},
      {"ladder", kintest::pedigree_ladder,
       "in a ladder of couples, each the parents of the next", true},
  };
  for (const auto& shape : kShapes) {
    if (argc != 4 || strcmp(argv[1], shape.name) != 0 ||
        !count_argument(argv[2])) {
      continue;
    }
    kintest::Database db = shape.make(count_argument(argv[2]));
    if (!write_database(db, argv[3], "-r1")) return 1;
    if (shape.gedcom) write_gedcom(kintest::export_gedcom(db), argv[3]);
    printf("%s: %zu individuals %s; %zu marriages; base RIN 1\n", argv[3],
           db.people.size(), shape.what, db.marriages.size());
    return 0;
  }
  if (argc == 5 && strcmp(argv[1], "broken") == 0 && count_argument(argv[2])) {
    kintest::Database db =
        broken_links(count_argument(argv[2]), strtoull(argv[3], nullptr, 10));
    if (!write_database(db, argv[4], "-r1")) return 1;
    write_gedcom(records_export(db), argv[4]);
    printf("%s: %zu individuals and %zu marriages, every link broken\n",
           argv[4], db.people.size(), db.marriages.size());
    return 0;
  }
  fputs(USAGE, stderr);
  return 1;
}

}  // namespace
}  // namespace kin

int main(int argc, char** argv) { return kin::make_db_main(argc, argv); }
