/*
 * Checks the relationship terms end to end: a test draws up a small family in memory, numbers it
 * with chosen switches, and compares the term given to an individual with the one expected. Family
 * builds the linked records of people, marriages and children; run() turns them into tables,
 * numbers them and returns IDs and terms by RIN; expect_terms() compares the rows. A test finishes
 * its family before calling run(), which builds its own tables from the database, so one family
 * can be numbered repeatedly under different switches. People and marriages are referred to by
 * numbers that start at 1, with 0 for none.
 */
#include "kinlist/relation.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "familydb/familydb.h"
#include "numbering/numbering.h"
#include "numbering/switches.h"
#include "tests/testdb.h"

namespace kin {
namespace {

using kintest::Database;

// Draws up a family one relation at a time: people, marriages that join
// each partner's chain at its end, and children that join their parents'
// chain at its end. A person's sex shows only through a marriage, so
// man() and woman() give one with no partner where no spouse is wanted.
struct Family {
  // The place in each vector plus one is the RIN or marriage number, so records must be appended
  // and not removed or reordered: the links between them are these numbers.
  Database db;

  // Returns the size after the append, so the first person is RIN 1. The tests that pass -r1
  // depend on this and create their base before anyone else.
  uint16_t person() {
    db.people.emplace_back();
    return static_cast<uint16_t>(db.people.size());
  }
  // The reference points into the vector and is good only until the next person() call, which may
  // move the records. Pass a RIN of 1 or more; 0 would wrap to a huge index.
  kintest::Person& at(uint16_t rin) { return db.people[rin - 1u]; }
  // The argument's place decides the sex: the first is the husband, the second the wife, and 0
  // leaves that side empty. The new marriage goes to the end of both partners' chains, so
  // someone's earlier marriages keep their order and first_marriage stays the same.
  uint16_t marry(uint16_t husband, uint16_t wife) {
    db.marriages.push_back({husband, wife});
    uint16_t m = static_cast<uint16_t>(db.marriages.size());
    for (uint16_t partner : {husband, wife}) {
      if (partner == 0) continue;
      // Taken after the push_back above, and nothing is appended while the chain is walked, so the
      // pointers into people and marriages stay good.
      uint16_t* link = &at(partner).first_marriage;
      while (*link != 0) {
        kintest::Marriage& earlier = db.marriages[*link - 1u];
        // A marriage lies on two chains at once, its husband's and its wife's. The link to follow
        // is the one on the side where this partner stands; the other would run into the spouse's
        // marriages.
        link = earlier.husband == partner ? &earlier.husband_next
                                          : &earlier.wife_next;
      }
      *link = m;
    }
    return m;
  }
  // The child gets no marriage here, so its sex stays unknown until marry(), man() or woman()
  // gives it one. The link is taken after person() has grown the vector, since a pointer into
  // people taken earlier could dangle.
  uint16_t child(uint16_t marriage) {
    uint16_t c = person();
    at(c).parents_marriage = marriage;
    uint16_t* link = &db.marriages[marriage - 1u].first_child;
    while (*link != 0) link = &at(*link).next_sibling;
    *link = c;
    return c;
  }
  // A husband and a wife, and their marriage.
  uint16_t couple(uint16_t* husband, uint16_t* wife) {
    *husband = person();
    *wife = person();
    return marry(*husband, *wife);
  }
  // Adds a marriage without a wife and hands the RIN back, so that calls can be nested. That
  // marriage takes a place in the chain: if a wife is married later, first_marriage() still gives
  // the one without a partner.
  uint16_t man(uint16_t rin) {
    marry(rin, 0);
    return rin;
  }
  uint16_t woman(uint16_t rin) {
    marry(0, rin);
    return rin;
  }
  // A child of `marriage` that is a man, or a woman.
  uint16_t son(uint16_t marriage) { return man(child(marriage)); }
  // Has a first marriage at once, with no husband, to which children can be added through
  // first_marriage().
  uint16_t daughter(uint16_t marriage) { return woman(child(marriage)); }
  // Parents for `rin`: their marriage.
  uint16_t parents(uint16_t rin) {
    // Use this for someone who has no parents yet. A second call would point parents_marriage at
    // the new couple while the old couple's child chain still held the individual.
    uint16_t father = person();
    uint16_t mother = person();
    uint16_t m = marry(father, mother);
    at(rin).parents_marriage = m;
    // The marriage is new and has no children, so `rin` becomes the head of the chain without a
    // walk. Siblings added later through child() follow it.
    uint16_t* link = &db.marriages[m - 1u].first_child;
    *link = rin;
    return m;
  }
  // Gives 0 where the marriage has no husband, as for one made by woman().
  uint16_t father_of(uint16_t marriage) {
    return db.marriages[marriage - 1u].husband;
  }
  uint16_t mother_of(uint16_t marriage) {
    return db.marriages[marriage - 1u].wife;
  }
};

// Entry 0 of both vectors is an empty filler, so that a RIN indexes them directly.
struct Listing {
  std::vector<std::string> ids;    // by RIN, as INDIV2.DAT holds them after
  std::vector<std::string> terms;  // by RIN, as --relation gives them
};

// Runs kinmark's numbering with `switches` in memory, as kinlist computes it
// again, and names everyone: the terms that kinlist --relation lists after
// that run.
Listing run(const Database& db, const std::vector<const char*>& switches) {
  // The steps below depend on their order: the links are checked before anything follows them,
  // existing IDs are locked before the numbering could replace them, and the terms are computed
  // from the tables and `reached` as the numbering left them.
  RunOptions options;
  EXPECT_TRUE(parse_run_options(static_cast<int>(switches.size()),
                                switches.data(), &options));
  FamilyTables tables = kintest::make_tables(db);
  EXPECT_TRUE(check_family_links(tables));
  ChainTables chains;
  EXPECT_TRUE(build_chain_tables(tables, &chains));
  if (!options.overwrite_ids) lock_existing_ids(&tables);
  // One entry more than there are individuals, because it is indexed by RIN and RINs start at 1.
  // Each starts as not reached, so whoever the numbering passes by keeps that mark.
  std::vector<Reach> reached(tables.individual_count + 1u,
                             Reach{0, 0, REACHED_NOT});
  number_family(&tables, &chains, options, nullptr, reached.data());
  Kinship kinship;
  compute_kinship(tables, options, reached.data(), &kinship);
  Listing listing;
  listing.ids.push_back("");
  listing.terms.push_back("");
  // Someone without an ID gets an empty term without kinship_term being asked. An expected \"\" in
  // a test therefore means not numbered, whereas \"-\" means an ID whose path does not lead to its
  // holder.
  for (unsigned r = 1; r <= tables.individual_count; ++r) {
    listing.ids.push_back(kintest::id_text(tables, r));
    listing.terms.push_back(
        listing.ids[r].empty()
            ? ""
            : kinship_term(kinship, tables, r, listing.ids[r]));
  }
  return listing;
}

struct Expected {
  uint16_t rin;
  std::string term;
  // Printed when the row fails; it mostly gives the path, such as \"up 2, down 1\" for an uncle.
  const char* why;
};

// EXPECT rather than ASSERT, so one wrong term does not hide the rows after it; the ID in the
// message helps to tell a numbering fault from a naming fault.
void expect_terms(const Listing& listing, const std::vector<Expected>& rows) {
  for (const Expected& e : rows) {
    EXPECT_EQ(listing.terms[e.rin], e.term)
        << e.why << ": RIN " << e.rin << ", ID " << listing.ids[e.rin];
  }
}

// The head of the chain, or 0 for someone unmarried. For a person made by son() or daughter() it
// is the marriage without a partner, even if a spouse was added afterwards.
uint16_t first_marriage(const Family& f, uint16_t rin) {
  return f.db.people[rin - 1u].first_marriage;
}

// One family around one base individual, with a relative of every kind.
TEST(KinshipTerm, IndividualMode) {
  Family f;
  // The first person created, hence RIN 1 for the -r1 below. man() gives him a marriage with no
  // wife, so the one with his wife comes second in his chain and is kept in `own`.
  const uint16_t base = f.man(f.person());
  const uint16_t parents = f.parents(base);
  const uint16_t father = f.father_of(parents);
  const uint16_t mother = f.mother_of(parents);
  // The paternal line up to the 4th great-grandparents: line[k] is the
  // father of line[k - 1], and husband of line_marriages[k].
  std::vector<uint16_t> line = {father};
  // Children of line_marriages[k] stand k + 1 generations up and one down: those of [1] are uncles
  // and aunts, those of [2] great-uncles and great-aunts.
  std::vector<uint16_t> line_marriages = {parents};
  // `g` counts the generations up from the base. The loop ends with line[5], six up, whose term is
  // the 4th great-grandfather: the count is the generations less two.
  for (int g = 2; g <= 6; ++g) {
    uint16_t m = f.parents(line.back());
    line_marriages.push_back(m);
    line.push_back(f.father_of(m));
  }
  const uint16_t maternal = f.parents(mother);

  // Siblings, full and half, and the step family.
  const uint16_t brother = f.son(parents);
  // Made with child(), since the marriage to her husband below already shows her sex. The sibling
  // after her has no marriage and so must come out as plain \"sibling\".
  const uint16_t sister = f.child(parents);
  const uint16_t sisters_husband = f.person();
  f.marry(sisters_husband, sister);
  const uint16_t sibling = f.child(parents);
  const uint16_t brother2 = f.child(parents);
  const uint16_t brothers_wife = f.person();
  f.marry(brother2, brothers_wife);
  const uint16_t stepmother = f.person();
  // The same father with another wife: its children share one parent with the base and are
  // half-siblings. The stepmother's marriage to another man, below, shares none and gives
  // stepsiblings.
  const uint16_t second_of_father = f.marry(father, stepmother);
  const uint16_t half_brother = f.son(second_of_father);
  const uint16_t her_other_husband = f.person();
  const uint16_t her_other = f.marry(her_other_husband, stepmother);
  const uint16_t stepbrother = f.son(her_other);
  const uint16_t stepsibling = f.child(her_other);
  const uint16_t stepfather = f.person();
  const uint16_t second_of_mother = f.marry(stepfather, mother);
  const uint16_t half_sister = f.daughter(second_of_mother);
  const uint16_t half_sibling = f.child(second_of_mother);

  // The base's own family, and his wife's children by another husband.
  const uint16_t wife = f.person();
  const uint16_t own = f.marry(base, wife);
  const uint16_t son = f.child(own);
  const uint16_t daughter_in_law = f.person();
  const uint16_t sons = f.marry(son, daughter_in_law);
  const uint16_t daughter = f.child(own);
  const uint16_t son_in_law = f.person();
  f.marry(son_in_law, daughter);
  const uint16_t child = f.child(own);
  const uint16_t grandson = f.son(sons);
  const uint16_t granddaughter = f.daughter(sons);
  const uint16_t grandchild = f.child(sons);
  const uint16_t great_grandson = f.son(first_marriage(f, grandson));
  const uint16_t great2_grandchild = f.child(first_marriage(f, great_grandson));
  const uint16_t great3_granddaughter =
      f.daughter(first_marriage(f, great_grandson));
  const uint16_t wifes_first = f.person();
  // The wife's marriage to someone other than the base, so its children are his stepchildren and
  // not his own.
  const uint16_t wifes = f.marry(wifes_first, wife);
  const uint16_t stepson = f.child(wifes);
  const uint16_t stepsons_wife = f.person();
  f.marry(stepson, stepsons_wife);
  const uint16_t stepdaughter = f.daughter(wifes);
  const uint16_t stepchild = f.child(wifes);

  // Nephews and nieces.
  const uint16_t brothers = first_marriage(f, brother);
  const uint16_t nephew = f.son(brothers);
  const uint16_t niece = f.daughter(brothers);
  const uint16_t nephew_or_niece = f.child(brothers);
  const uint16_t nephews = first_marriage(f, nephew);
  const uint16_t grandnephew_or_niece = f.child(nephews);
  const uint16_t grandniece = f.daughter(nephews);
  const uint16_t great_grandnephew = f.son(first_marriage(f, grandniece));

  // Aunts, uncles and cousins on the father's side.
  const uint16_t uncle = f.son(line_marriages[1]);
  const uint16_t aunt = f.daughter(line_marriages[1]);
  const uint16_t aunt_or_uncle = f.child(line_marriages[1]);
  const uint16_t first_cousin = f.child(first_marriage(f, uncle));
  const uint16_t cousins_wife = f.person();
  const uint16_t cousins = f.marry(first_cousin, cousins_wife);
  const uint16_t once_down = f.son(cousins);
  const uint16_t twice_down = f.son(first_marriage(f, once_down));
  const uint16_t thrice_down = f.child(first_marriage(f, twice_down));
  // A second marriage of the grandfather, so the first step down leaves the base's line through
  // another marriage. The son is a half-uncle, and his child below keeps the \"half\" as a half
  // first cousin.
  const uint16_t grandfathers_second = f.marry(line[1], f.person());
  const uint16_t half_uncle = f.son(grandfathers_second);
  const uint16_t half_first_cousin = f.child(first_marriage(f, half_uncle));

  const uint16_t great_uncle = f.son(line_marriages[2]);
  // Up 3 and down 2. The expected cousin degree is the smaller count less one and the removal is
  // the difference: first cousin once removed here, second cousin for the next, at up 3 and down
  // 3.
  const uint16_t once_up = f.son(first_marriage(f, great_uncle));
  const uint16_t second_cousin = f.son(first_marriage(f, once_up));
  const uint16_t second_once = f.son(first_marriage(f, second_cousin));
  const uint16_t second_twice = f.child(first_marriage(f, second_once));

  const uint16_t great2_uncle = f.son(line_marriages[3]);
  const uint16_t twice_up = f.son(first_marriage(f, great2_uncle));
  const uint16_t second_once_up = f.son(first_marriage(f, twice_up));
  const uint16_t third_cousin = f.son(first_marriage(f, second_once_up));
  const uint16_t third_once = f.daughter(first_marriage(f, third_cousin));

  // line_marriages[4] is five generations up, so a daughter is a 3rd great-aunt, and her child, at
  // up 5 and down 2, a first cousin 3 times removed.
  const uint16_t great3_aunt = f.daughter(line_marriages[4]);
  const uint16_t thrice_up = f.child(first_marriage(f, great3_aunt));

  Listing listing = run(f.db, {"-r1"});
  expect_terms(
      listing,
      {
          {base, "base", "the base"},
          {father, "father", "up 1"},
          {mother, "mother", "up 1"},
          {line[1], "grandfather", "up 2"},
          {f.mother_of(line_marriages[1]), "grandmother", "up 2"},
          {f.father_of(maternal), "grandfather", "up 2, the mother's side"},
          {f.mother_of(maternal), "grandmother", "up 2, the mother's side"},
          {line[2], "great-grandfather", "up 3"},
          {line[3], "2nd great-grandfather", "up 4"},
          {line[4], "3rd great-grandfather", "up 5"},
          {line[5], "4th great-grandfather", "up 6"},
          {f.mother_of(line_marriages[5]), "4th great-grandmother", "up 6"},

          {son, "son", "down 1"},
          {daughter, "daughter", "down 1"},
          {child, "child", "down 1, sex unknown"},
          {grandson, "grandson", "down 2"},
          {granddaughter, "granddaughter", "down 2"},
          {grandchild, "grandchild", "down 2, sex unknown"},
          {great_grandson, "great-grandson", "down 3"},
          {great2_grandchild, "2nd great-grandchild", "down 4"},
          {great3_granddaughter, "2nd great-granddaughter", "down 4"},

          {brother, "brother", "up 1, down 1"},
          {sister, "sister", "up 1, down 1"},
          {sibling, "sibling", "up 1, down 1, sex unknown"},
          {half_brother, "half-brother", "the father's second marriage"},
          {half_sister, "half-sister", "the mother's second marriage"},
          {half_sibling, "half-sibling", "likewise, sex unknown"},

          {uncle, "uncle", "up 2, down 1"},
          {aunt, "aunt", "up 2, down 1"},
          {aunt_or_uncle, "aunt or uncle", "up 2, down 1, sex unknown"},
          {half_uncle, "half-uncle", "the grandfather's second marriage"},
          {great_uncle, "great-uncle", "up 3, down 1"},
          {great2_uncle, "2nd great-uncle", "up 4, down 1"},
          {great3_aunt, "3rd great-aunt", "up 5, down 1"},

          {nephew, "nephew", "up 1, down 2"},
          {niece, "niece", "up 1, down 2"},
          {nephew_or_niece, "nephew or niece", "up 1, down 2, sex unknown"},
          {grandniece, "grandniece", "up 1, down 3"},
          {grandnephew_or_niece, "grandnephew or grandniece",
           "up 1, down 3, sex unknown"},
          {great_grandnephew, "great-grandnephew", "up 1, down 4"},

          {first_cousin, "first cousin", "up 2, down 2"},
          {half_first_cousin, "half first cousin", "through a half-uncle"},
          {once_down, "first cousin once removed", "up 2, down 3"},
          {twice_down, "first cousin twice removed", "up 2, down 4"},
          {thrice_down, "first cousin 3 times removed", "up 2, down 5"},
          {once_up, "first cousin once removed", "up 3, down 2"},
          {twice_up, "first cousin twice removed", "up 4, down 2"},
          {thrice_up, "first cousin 3 times removed", "up 5, down 2"},
          {second_cousin, "second cousin", "up 3, down 3"},
          {second_once, "second cousin once removed", "up 3, down 4"},
          {second_twice, "second cousin twice removed", "up 3, down 5"},
          {second_once_up, "second cousin once removed", "up 4, down 3"},
          {third_cousin, "third cousin", "up 4, down 4"},
          {third_once, "third cousin once removed", "up 4, down 5"},

          {wife, "wife", "the base's spouse"},
          {son_in_law, "son-in-law", "a child's spouse"},
          {daughter_in_law, "daughter-in-law", "a child's spouse"},
          {sisters_husband, "brother-in-law", "a sibling's spouse"},
          {brothers_wife, "sister-in-law", "a sibling's spouse"},
          {stepmother, "stepmother", "the father's other wife"},
          {stepfather, "stepfather", "the mother's other husband"},
          {stepson, "stepson", "the wife's child by another husband"},
          {stepdaughter, "stepdaughter", "likewise"},
          {stepchild, "stepchild", "likewise, sex unknown"},
          {stepbrother, "stepbrother", "the stepmother's child"},
          {stepsibling, "stepsibling", "likewise, sex unknown"},
          {cousins_wife, "spouse of the first cousin", "further"},
          {stepsons_wife, "spouse of the stepson", "further"},
          {her_other_husband, "spouse of the stepmother", "further"},
          {wifes_first, "spouse of the wife", "further"},
      });
}

// A base couple: the partners, their common descendants, and those
// reached from one partner alone.
TEST(KinshipTerm, CoupleMode) {
  Family f;
  uint16_t husband, wife;
  const uint16_t couple = f.couple(&husband, &wife);
  const uint16_t son = f.son(couple);
  const uint16_t daughter_in_law = f.person();
  f.marry(son, daughter_in_law);
  // Hangs on the son's marriage without a partner, not on the one with the daughter-in-law, which
  // was added second.
  const uint16_t grandchild = f.child(first_marriage(f, son));
  const uint16_t his_parents = f.parents(husband);
  const uint16_t his_stepmother = f.person();
  f.marry(f.father_of(his_parents), his_stepmother);
  const uint16_t her_parents = f.parents(wife);
  const uint16_t her_grandparents = f.parents(f.father_of(her_parents));
  const uint16_t her_uncle = f.son(her_grandparents);
  const uint16_t her_cousin = f.daughter(first_marriage(f, her_uncle));
  const uint16_t his_first_wife = f.person();
  // Second in the husband's chain, whatever the variable's name suggests, because marry() appends
  // and the base couple was married first.
  const uint16_t his_other = f.marry(husband, his_first_wife);
  const uint16_t his_son = f.son(his_other);

  // The first rows must hold under both switches: they are reached down from the couple or by a
  // partner's other marriage, with no step up to an ancestor.
  for (const char* ancestors : {"+a", "-a"}) {
    SCOPED_TRACE(ancestors);
    const bool on = ancestors[0] == '+';
    const std::string m = "-m" + std::to_string(couple);
    Listing listing = run(f.db, {m.c_str(), ancestors});
    std::vector<Expected> rows = {
        {husband, "husband of the base couple", "the partner 2"},
        {wife, "wife of the base couple", "the partner 3"},
        {son, "son of the couple", "a common child"},
        {grandchild, "grandchild of the couple", "a common grandchild"},
        {daughter_in_law, "daughter-in-law of the couple", "its spouse"},
        {his_first_wife, "husband's wife", "his other marriage"},
        {his_son, "husband's son", "his child of it"},
    };
    if (on) {
      rows.insert(
          rows.end(),
          {
              {f.father_of(his_parents), "husband's father", "up 1"},
              {f.mother_of(her_parents), "wife's mother", "up 1"},
              {f.father_of(her_grandparents), "wife's grandfather", "up 2"},
              {his_stepmother, "husband's stepmother", "a step"},
              {her_uncle, "wife's uncle", "up 2, down 1"},
              {her_cousin, "wife's first cousin", "up 2, down 2"},
          });
    } else {
      // No ancestor is numbered, so none gets a term.
      rows.insert(rows.end(), {
                                  {f.father_of(his_parents), "", "up 1"},
                                  {her_cousin, "", "up 2, down 2"},
                              });
    }
    expect_terms(listing, rows);
  }
}

// With ancestors off only the base's own line and its spouses are named.
TEST(KinshipTerm, AncestorsOff) {
  Family f;
  uint16_t base, wife;
  const uint16_t own = f.couple(&base, &wife);
  const uint16_t daughter = f.daughter(own);
  const uint16_t wifes = f.marry(f.person(), wife);
  const uint16_t stepson = f.son(wifes);
  const uint16_t parents = f.parents(base);
  // Her path goes up to the parents and down again, so with ancestors off she gets neither ID nor
  // term, though she is as near to the base as his daughter's generation.
  const uint16_t sister = f.daughter(parents);
  Listing listing = run(f.db, {"-r1", "-a"});
  expect_terms(listing, {
                            {base, "base", "the base"},
                            {wife, "wife", "its spouse"},
                            {daughter, "daughter", "down 1"},
                            {stepson, "stepson", "the wife's son"},
                            {f.father_of(parents), "", "not numbered"},
                            {sister, "", "not numbered"},
                        });
}

// Nine generations below the base: from the eighth on the IDs are cut at
// 10 characters and the eighth and ninth share one, yet each gets the term
// of its own path.
TEST(KinshipTerm, IdCutAtTenCharacters) {
  Family f;
  uint16_t at = f.man(f.person());
  std::vector<uint16_t> line;
  // After the loop line[k] stands k + 1 generations below the base. Each son hangs on his father's
  // marriage without a partner and is an only child, so his step adds the digit 1.
  for (int g = 1; g <= 9; ++g) {
    at = f.son(first_marriage(f, at));
    line.push_back(at);
  }
  Listing listing = run(f.db, {"-r1"});
  // The leading \"1.\" and eight child digits make exactly ten characters, so the ninth
  // generation's digit has no room and two individuals hold the same text. The term must come from
  // the computed state of the RIN, as the text cannot tell them apart.
  EXPECT_EQ(listing.ids[line[7]], "1.11111111");
  EXPECT_EQ(listing.ids[line[8]], "1.11111111");
  expect_terms(listing, {
                            {line[6], "5th great-grandson", "down 7"},
                            {line[7], "6th great-grandson", "down 8, cut"},
                            {line[8], "7th great-grandson", "down 9, cut"},
                        });
}

// -o keeps IDs typed by hand, and the IDs of an earlier run, whose holders
// the run then no longer reaches: each is read back as the path its text
// encodes, and named only where that path leads to its holder.
TEST(KinshipTerm, KeptIdsAreNamedWhereTheirPathsLeadToTheirHolders) {
  Family f;
  uint16_t base, wife;
  const uint16_t own = f.couple(&base, &wife);
  // The first child of a chain has the highest position.
  const uint16_t son = f.son(own);            // position 4
  const uint16_t daughter = f.daughter(own);  // position 3
  const uint16_t typed = f.child(own);        // position 2
  const uint16_t left_over = f.child(own);    // position 1
  f.at(son).id = "1.4";
  f.at(daughter).id = "1.3";
  f.at(typed).id = "X7";
  // A well-formed path that belongs to someone else: marriage A of the base leads to his wife, so
  // the holder must get \"-\" and not \"wife\".
  f.at(left_over).id = "1.A";
  // His father's ID is kept under -o and the run does not number on past him, so the grandson ends
  // without an ID.
  const uint16_t grandson = f.son(first_marriage(f, son));
  Listing listing = run(f.db, {"-r1", "-o"});
  // Confirms that the run left the typed ID in place; otherwise the terms below would not test the
  // reading of kept IDs.
  ASSERT_EQ(listing.ids[son], "1.4");
  ASSERT_EQ(listing.ids[left_over], "1.A");
  expect_terms(listing, {
                            {son, "son", "the path of \"1.4\""},
                            {daughter, "daughter", "the path of \"1.3\""},
                            {typed, "-", "no path in \"X7\""},
                            {left_over, "-", "\"1.A\" leads to the wife"},
                            {wife, "wife", "the run's own"},
                            {grandson, "", "not reached past a kept ID"},
                        });
}

// The same from a base couple: a kept ID starts at the partner that its
// first digit names, not a generation above, and a path that comes back to
// the other partner names that partner.
TEST(KinshipTerm, KeptIdsFromABaseCouple) {
  Family f;
  uint16_t husband, wife;
  const uint16_t daughter = f.daughter(f.couple(&husband, &wife));
  // Gives the husband a generation above him, so that a walk starting one generation too high
  // would have somewhere to go and give a different answer.
  f.parents(husband);
  f.at(daughter).id = "2.1";
  Listing listing = run(f.db, {"-m1", "-o"});
  ASSERT_EQ(listing.ids[daughter], "2.1");
  expect_terms(listing,
               {{daughter, "daughter of the couple", "the path of \"2.1\""}});

  // Repeats the steps of run() without the lock, because the checks below need the Kinship itself:
  // they ask about IDs that are not the ones stored for these individuals.
  RunOptions options;
  const char* m1[] = {"-m1"};
  ASSERT_TRUE(parse_run_options(1, m1, &options));
  FamilyTables tables = kintest::make_tables(f.db);
  ChainTables chains;
  ASSERT_TRUE(build_chain_tables(tables, &chains));
  std::vector<Reach> reached(tables.individual_count + 1u,
                             Reach{0, 0, REACHED_NOT});
  number_family(&tables, &chains, options, nullptr, reached.data());
  Kinship kinship;
  compute_kinship(tables, options, reached.data(), &kinship);
  // Each partner's spouse in marriage A is the other partner.
  EXPECT_EQ(kinship_term(kinship, tables, wife, "2.A"),
            "wife of the base couple");
  EXPECT_EQ(kinship_term(kinship, tables, husband, "3.A"),
            "husband of the base couple");
  // The same path as in the first check, asked for the wrong holder: it leads to the wife, so the
  // husband gets no term from it.
  EXPECT_EQ(kinship_term(kinship, tables, husband, "2.A"), "-");
}

// Ordinals as genealogists write them: 11th, 12th and 13th, but 21st, 22nd
// and 23rd; cousins in words up to the tenth.
TEST(KinshipTerm, OrdinalsAndCousinDegrees) {
  Family f;
  const uint16_t base = f.man(f.person());
  // line[g]: the ancestor g generations up on the father's side.
  std::vector<uint16_t> line = {base};
  // The 0 stands for no marriage and keeps the two vectors in step: children of line_marriages[g]
  // are g generations up and one down. The base is line[0] here, so indexes equal generations up.
  std::vector<uint16_t> line_marriages = {0};
  for (int g = 1; g <= 25; ++g) {
    uint16_t m = f.parents(line.back());
    line_marriages.push_back(m);
    line.push_back(f.father_of(m));
  }
  // Sons down from the base, and from the ancestors 11 and 12 up.
  auto sons_down = [&f](uint16_t from, int generations) {
    std::vector<uint16_t> down = {from};
    for (int g = 1; g <= generations; ++g) {
      // Element g of the result is g generations below `from`, which is element 0. child() needs a
      // real marriage number, so a start without a marriage is given one; the sons added here
      // already have theirs from man().
      uint16_t marriage = first_marriage(f, down.back());
      if (marriage == 0) marriage = f.marry(down.back(), 0);
      down.push_back(f.son(marriage));
    }
    return down;
  };
  const std::vector<uint16_t> descendants = sons_down(base, 13);
  // One step down from the ancestor 11 up, so tenth[i] stands i + 1 generations down. After ten
  // more sons tenth[10] is at up 11 and down 11, a tenth cousin.
  std::vector<uint16_t> tenth = {f.son(line_marriages[11])};
  std::vector<uint16_t> eleventh = {f.son(line_marriages[12])};
  tenth = sons_down(tenth[0], 10);
  // Two rows come from this line: eleventh[11] at up 12 and down 12 is an 11th cousin, the first
  // degree written in figures, and eleventh[12], one further down, is the same once removed.
  eleventh = sons_down(eleventh[0], 12);
  Listing listing = run(f.db, {"-r1"});
  expect_terms(listing,
               {
                   {line[13], "11th great-grandfather", "up 13"},
                   {line[14], "12th great-grandfather", "up 14"},
                   {line[15], "13th great-grandfather", "up 15"},
                   {line[23], "21st great-grandfather", "up 23"},
                   {line[24], "22nd great-grandfather", "up 24"},
                   {line[25], "23rd great-grandfather", "up 25"},
                   {descendants[13], "11th great-grandson", "down 13"},
                   {tenth[10], "tenth cousin", "up 11, down 11"},
                   {eleventh[11], "11th cousin", "up 12, down 12"},
                   {eleventh[12], "11th cousin once removed", "up 12, down 13"},
               });
}

}  // namespace
}  // namespace kin
