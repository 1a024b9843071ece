// tessola-mesh DESCRIPTION: writes the flume's mesh file and its picture.
#include <iostream>
#include <string>
#include <vector>

#include "mesh/meshgen.hpp"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return tessola::meshgen::run_meshgen(args, std::cout, std::cerr);
}
