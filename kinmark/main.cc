#include "kinmark/run.h"

int main(int argc, char** argv) { return kin::kinmark_main(argc, argv); }
