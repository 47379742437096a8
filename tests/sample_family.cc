#include "tests/sample_family.h"

namespace kintest {

Database sample_family() {
  Database db;
  db.people = {
      // first_marriage, parents_marriage, next_sibling, id, mark
      {5, 1, 25},             //  1 Johann, the base individual
      {1, 2, 28},             //  2 Peter, his father
      {1, 3, 0},              //  3 Anna, his mother
      {2, 4, 0},              //  4 Georg, Peter's father
      {2, 0, 0},              //  5 Maria, Peter's mother
      {3, 0, 0},              //  6 Friedrich, Anna's father
      {3, 0, 0},              //  7 Elisabeth, Anna's mother
      {4, 0, 0},              //  8 Heinrich, Georg's father
      {4, 0, 0},              //  9 Katharina, Georg's mother
      {5, 0, 0},              // 10 Margarethe, Johann's first wife
      {6, 0, 0},              // 11 Sophie, Johann's second wife
      {9, 5, 13},             // 12 Christina, first of Margarethe's eleven
      {0, 5, 14},             // 13
      {0, 5, 15},             // 14
      {0, 5, 16},             // 15
      {0, 5, 17},             // 16
      {0, 5, 18},             // 17
      {0, 5, 19},             // 18
      {0, 5, 20},             // 19
      {0, 5, 21},             // 20
      {0, 5, 22},             // 21
      {0, 5, 0},              // 22 the last of the eleven
      {0, 6, 24},             // 23 Sophie's first child
      {0, 6, 0},              // 24 Sophie's second child
      {7, 1, 0},              // 25 Barbara, Johann's sister
      {7, 0, 0},              // 26 Wilhelm, her husband
      {0, 7, 0},              // 27 Emma, their daughter
      {8, 2, 0},              // 28 Karl, Peter's brother
      {8, 0, 0},              // 29 Luise, his wife
      {0, 8, 0},              // 30 August, their son, Johann's cousin
      {9, 0, 0},              // 31 Ludwig, Christina's husband
      {0, 9, 0},              // 32 their son
      {0, 0, 0, "OLD", 'D'},  // 33 skip-marked: never numbered
      {0, 0, 0, "X7"},        // 34 unrelated: keeps a hand-typed ID
  };
  db.marriages = {
      // husband, wife, first_child, husband_next, wife_next
      {2, 3, 1},       // 1 Peter and Anna
      {4, 5, 2},       // 2 Georg and Maria
      {6, 7, 3},       // 3 Friedrich and Elisabeth
      {8, 9, 4},       // 4 Heinrich and Katharina
      {1, 10, 12, 6},  // 5 Johann and Margarethe; his next marriage is 6
      {1, 11, 23},     // 6 Johann and Sophie
      {26, 25, 27},    // 7 Wilhelm and Barbara
      {28, 29, 30},    // 8 Karl and Luise
      {31, 12, 32},    // 9 Ludwig and Christina
  };
  return db;
}

Database worked_example() {
  Database db;
  db.people = {
      // first_marriage, parents_marriage, next_sibling, id
      {1, 3, 9, "was1"},   //  1 B, a man
      {1, 0, 0, "was2"},   //  2 W, B's first wife
      {4, 1, 4, "was3"},   //  3 C1, daughter of B and W
      {0, 1, 0, "was4"},   //  4 C2, son of B and W
      {2, 0, 0, "was5"},   //  5 W2, B's second wife
      {0, 2, 0, "was6"},   //  6 C3, child of B and W2
      {3, 0, 0, "was7"},   //  7 M, B's mother
      {3, 0, 0, "was8"},   //  8 F, B's father
      {0, 3, 0, "was9"},   //  9 S, B's sister
      {4, 0, 0, "was10"},  // 10 H, C1's husband
      {0, 4, 0, "was11"},  // 11 G, child of C1 and H
      {5, 0, 0, "was12"},  // 12 W3, F's second wife
      {0, 5, 0, "was13"},  // 13 HS, child of F and W3
  };
  db.marriages = {
      // husband, wife, first_child, husband_next, wife_next
      {1, 2, 3, 2, 0},    // 1 B and W
      {1, 5, 6, 0, 0},    // 2 B and W2
      {8, 7, 1, 5, 0},    // 3 F and M
      {10, 3, 11, 0, 0},  // 4 H and C1
      {8, 12, 13, 0, 0},  // 5 F and W3
  };
  return db;
}

Database pedigree_collapse(char grandfather_mark) {
  Database db;
  db.people = {
      // first_marriage, parents_marriage, next_sibling, id, mark
      {0, 1, 0, "old1"},                    // 1 the base
      {0, 2, 0, "old2"},                    // 2 F
      {0, 4, 0, "old3"},                    // 3 M
      {0, 3, 0, "old4", grandfather_mark},  // 4 FF
      {0, 0, 0, "old5"},                    // 5 FM
      {0, 0, 0, "old6"},                    // 6 X
      {0, 0, 0, "old7"},                    // 7 XW, mother of FF
      {0, 0, 0, "old8"},                    // 8 XW2, mother of M
  };
  db.marriages = {
      {2, 3},  // 1 F and M
      {4, 5},  // 2 FF and FM
      {6, 7},  // 3 X and XW
      {6, 8},  // 4 X and XW2
  };
  return db;
}

}  // namespace kintest
