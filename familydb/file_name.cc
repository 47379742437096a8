#include "familydb/file_name.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <cerrno>

namespace kin {

std::string database_file_name(const char* name) {
  struct stat st;
  if (lstat(name, &st) == 0) return name;

  std::string match;
  int matches = 0;
  if (DIR* dir = opendir(".")) {
    while (const dirent* entry = readdir(dir)) {
      if (strcasecmp(entry->d_name, name) == 0) {
        match = entry->d_name;
        ++matches;
      }
    }
    closedir(dir);
  }
  // Whatever the search left in errno is not the error of the open that
  // follows; that open sets its own.
  errno = 0;
  return matches == 1 ? match : std::string(name);
}

}  // namespace kin
