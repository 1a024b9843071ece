// tessola-case-reference: prints the reference of every case-file key
// (docs/case-file.md) from the table the reader and its checks use.
#include <iostream>

#include "input/groups.hpp"

int main() {
  std::cout << tessola::case_file_reference();
  return std::cout ? 0 : 1;
}
