// tessola CASEFILE: one run per process, in the case directory.
#include <cfenv>
#include <exception>
#include <iostream>
#include <memory>
#include <string>

#include "common/errors.hpp"
#include "driver/run.hpp"
#include "model/model.hpp"

int main(int argc, char** argv) {
#ifdef TESSOLA_DEBUG
  // A 0/0, an operation on a signalling NaN (a field read before it was
  // written) or a division by zero stops a debug run at the faulting line.
  feenableexcept(FE_INVALID | FE_DIVBYZERO);
#endif
  if (argc < 2) {
    std::cerr << "usage: tessola CASEFILE (run in the case directory)\n";
    return 2;
  }
  // Every argument is taken in turn as the case-file name: the last one wins.
  std::string case_file;
  for (int a = 1; a < argc; ++a) case_file = argv[a];
  auto model = std::make_unique<tessola::Model>();
  try {
    tessola::run_program(*model, case_file);
  } catch (const tessola::StopExecution&) {
    std::cout.flush();
    return 1;
  } catch (const tessola::IoError& e) {
    std::cout.flush();
    std::cerr << e.what() << '\n';
    return 1;
  } catch (const std::exception& e) {
    std::cout.flush();
    std::cerr << "TESSOLA: internal error: " << e.what() << '\n';
    return 4;
  }
  // A run stopped early (pressure not converging, a collapsed step) has
  // printed its termination report like a good one; the status tells them apart.
  return model->run.stopped_early ? 3 : 0;
}
