// tessola-waves DESCRIPTION: writes the wave input series and paddle motion.
#include <iostream>
#include <string>
#include <vector>

#include "waves/waves.hpp"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return tessola::waves::run_waves(args, std::cout, std::cerr);
}
