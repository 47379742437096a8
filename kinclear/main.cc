#include "kinclear/kinclear.h"

int main(int argc, char** argv) { return kin::kinclear_main(argc, argv); }
