/*
 * Serves expected texts from files under KIN_EXPECTED_DIR, writing the actual text there first
 * when the environment asks for it. The reading goes through the one-argument expected_output,
 * also after a rewrite.
 */
#include "tests/expected_output.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "tests/scratch_dir.h"

namespace kintest {
namespace {

std::string path_of(const std::string& name) {
  return std::string(KIN_EXPECTED_DIR) + "/" + name;
}

bool rewriting() {
  const char* value = std::getenv("KIN_REWRITE_EXPECTED");
  return value != nullptr && std::strcmp(value, "1") == 0;
}

}  // namespace

std::string expected_output(const std::string& name,
                            const std::string& actual) {
  // A file that already matches is not written again.
  if (rewriting() && read_file(path_of(name)) != actual) {
    std::filesystem::create_directories(
        std::filesystem::path(path_of(name)).parent_path());
    write_file(path_of(name), actual);
  }
  return expected_output(name);
}

std::string expected_output(const std::string& name) {
  const std::string path = path_of(name);
  if (!std::filesystem::exists(path))
    return "<no expected output " + path + ">";
  return read_file(path);
}

std::string usage_text(const std::string& tool) {
  return expected_output("usage/" + tool + ".txt");
}

std::string expected_help(const std::string& tool, const std::string& help) {
  const bool ends_line = !help.empty() && help.back() == '\n';
  // The file holds the usage without its last line break, which the return puts back; so help
  // printed without one never equals the result.
  const std::string usage = ends_line ? help.substr(0, help.size() - 1) : help;
  return expected_output("usage/" + tool + ".txt", usage) + "\n";
}

}  // namespace kintest
