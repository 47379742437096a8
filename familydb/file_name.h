#ifndef FAMILYDB_FILE_NAME_H_
#define FAMILYDB_FILE_NAME_H_

#include <string>

namespace kin {

// The name under which to open the database file `name` ("INDIV2.DAT" or
// "MARR2.DAT") in the current directory. The exact name wins when an entry of
// that name exists. Otherwise, since a database copied from a DOS disk often
// arrives in lower case, the one entry whose name matches without regard to
// case is taken; with none or several such entries the exact name is returned
// and opening it fails as for any missing file. Messages keep the upper-case
// name whatever this returns.
std::string database_file_name(const char* name);

}  // namespace kin

#endif  // FAMILYDB_FILE_NAME_H_
