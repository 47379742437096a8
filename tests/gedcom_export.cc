/*
 * Turns a database into lists of export records and those into GEDCOM text, in two steps so that a
 * test can alter the records in between. Links become cross-reference strings; a link of 0 becomes
 * an empty string, for which the second step writes no line.
 */
#include "tests/gedcom_export.h"

namespace kintest {

GedcomExport export_gedcom(const Database& db) {
  GedcomExport file;
  auto ref = [](const char* prefix, unsigned n) {
    return n == 0 ? std::string() : prefix + std::to_string(n);
  };
  for (unsigned r = 1; r <= db.people.size(); ++r) {
    const Person& p = db.people[r - 1];
    ExportPerson f;
    f.xref = ref("I", r);
    f.rin = std::to_string(r);
    f.name = "Given" + std::to_string(r) + " /Family/";
    f.famc = ref("F", p.parents_marriage);
    // Which link leads on depends on the person's side in each marriage, and the first marriage
    // alone sets the sex. RIN 3, husband in MRIN 2 and then 5, gets F2, F5 and "M"; someone who
    // never married gets no SEX line.
    for (unsigned m = p.first_marriage; m != 0;) {
      const Marriage& e = db.marriages[m - 1];
      bool husband = e.husband == r;
      if (f.fams.empty()) f.sex = husband ? "M" : "F";
      f.fams.push_back(ref("F", m));
      m = husband ? e.husband_next : e.wife_next;
    }
    file.people.push_back(f);
  }
  for (unsigned m = 1; m <= db.marriages.size(); ++m) {
    const Marriage& e = db.marriages[m - 1];
    ExportFamily f;
    f.xref = ref("F", m);
    f.husband = ref("I", e.husband);
    f.wife = ref("I", e.wife);
    for (unsigned c = e.first_child; c != 0;
         c = db.people[c - 1].next_sibling) {
      f.children.push_back(ref("I", c));
    }
    file.families.push_back(f);
  }
  return file;
}

std::string gedcom_text(const GedcomExport& file) {
  std::string t = "0 HEAD\r\n1 CHAR ASCII\r\n";
  // Adds the @s here, as the records hold bare references.
  auto link = [&](const char* tag, const std::string& xref) {
    if (!xref.empty()) t += std::string("1 ") + tag + " @" + xref + "@\r\n";
  };
  for (const ExportPerson& p : file.people) {
    t += "0 @" + p.xref + "@ INDI\r\n1 NAME " + p.name + "\r\n";
    if (!p.sex.empty()) t += "1 SEX " + p.sex + "\r\n";
    link("FAMC", p.famc);
    for (const std::string& f : p.fams) link("FAMS", f);
    if (!p.rin.empty()) t += "1 RIN " + p.rin + "\r\n";
  }
  for (const ExportFamily& f : file.families) {
    t += "0 @" + f.xref + "@ FAM\r\n";
    link("HUSB", f.husband);
    link("WIFE", f.wife);
    for (const std::string& c : f.children) link("CHIL", c);
  }
  return t + "0 TRLR\r\n";
}

}  // namespace kintest
