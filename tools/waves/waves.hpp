// tessola-waves: from the waves a coastal engineer asks for to the series a
// static generating side reads and the motion of a piston paddle.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace tessola::waves {

// The program: `tessola-waves DESCRIPTION` writes the files its description
// asks for in the current directory. Returns the exit status: 0 done, 1 input
// refused (one line on `err`), 2 usage.
int run_waves(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tessola::waves
