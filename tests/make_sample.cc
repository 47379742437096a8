// Writes the sample database into the directory given as the argument:
//   make_sample examples
#include <cstdio>
#include <string>

#include "tests/sample_family.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    fputs("Usage: make_sample DIRECTORY", stderr);
    return 1;
  }
  kintest::Database db = kintest::sample_family();
  kintest::write_file(std::string(argv[1]) + "/INDIV2.DAT",
                      kintest::indiv_file(db));
  kintest::write_file(std::string(argv[1]) + "/MARR2.DAT",
                      kintest::marr_file(db));
  return 0;
}
