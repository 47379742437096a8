#include "kinlist/kinlist.h"

int main(int argc, char** argv) { return kin::kinlist_main(argc, argv); }
