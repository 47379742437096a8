/*
 * Pins the layout of the usage text by its line breaks, its opening and a few passages, not by its
 * full wording.
 */
#include "kinmark/usage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace kin {
namespace {

TEST(UsageText, Layout) {
  std::string text = USAGE_TEXT;
  // Twelve lines, the last without a line break.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 11);
  EXPECT_NE(text.back(), '\n');
  EXPECT_EQ(text.substr(0, 17), "KINMARK - automat");
  EXPECT_NE(text.find("\n       -r# = The RIN of the base individual\n"),
            std::string::npos);
  EXPECT_NE(text.find("\n       +o  = Overwrite pre-existing IDs.\n"),
            std::string::npos);
  EXPECT_NE(text.find("-r1 +a +d +o.  If conflicting"), std::string::npos);
}

}  // namespace
}  // namespace kin
