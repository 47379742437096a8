// Expected outputs kept as files under tests/expected/, so that a change of
// a listing's layout is a text diff to review rather than C++ literals to
// edit. Run the suite with KIN_REWRITE_EXPECTED=1 in the environment to
// write what the tools print now into those files; on an unchanged tree
// that changes no byte.

#ifndef TESTS_EXPECTED_OUTPUT_H_
#define TESTS_EXPECTED_OUTPUT_H_

#include <string>

namespace kintest {

// The bytes of tests/expected/`name`, or a text that no tool prints where
// the file is missing. Where the switch is set, `actual` is written there
// first.
std::string expected_output(const std::string& name, const std::string& actual);

// The same, read only: for the tests that compare with an output that
// another test writes.
std::string expected_output(const std::string& name);

// A tool's usage text, as it writes it on standard error:
// tests/expected/usage/`tool`.txt, written by the test of its --help.
std::string usage_text(const std::string& tool);

// What `tool --help` is to print: the usage text and a line break. Where the
// switch is set, the usage text of `help`, what such a run printed, is
// written first.
std::string expected_help(const std::string& tool, const std::string& help);

}  // namespace kintest

#endif  // TESTS_EXPECTED_OUTPUT_H_
