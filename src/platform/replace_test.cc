/*
 * Runs replace_file on a real file in a fresh folder under /tmp, with a writer that throws after
 * its first bytes. The exception has to reach the caller, the old content has to survive, and the
 * folder has to hold no other name.
 */
#include "replace.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <vector>

namespace {

std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    // Names come in readdir's order, unsorted, which is enough while a single one is expected.
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  return names;
}

// A writer that runs out of memory half way: the file keeps its content
// and the temporary file is gone.
TEST(ReplaceFile, WriterThatThrowsLeavesNothing) {
  char folder[] = "/tmp/replace_test-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string path = std::string(folder) + "/page.html";
  std::ofstream(path) << "before";
  std::string error;
  EXPECT_THROW(replace_file(
                   path.c_str(),
                   [](FILE* out) {
                     std::fputs("half", out);
                     throw std::bad_alloc();
                   },
                   &error),
               std::bad_alloc);
  std::ifstream in(path);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "before");
  // Comparing the whole listing catches a leftover under whatever name it was given.
  EXPECT_EQ(names_in(folder), std::vector<std::string>{"page.html"});
  unlink(path.c_str());
  rmdir(folder);
}

}  // namespace
