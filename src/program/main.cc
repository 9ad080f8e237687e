// veilmark-page: rewrites whole HTML pages so that every e-mail address in
// them is hidden from harvesters, while browsers show the page as before.
#include <csignal>
#include <cstdlib>

#include "platform/temporaries.h"
#include "program.h"

int main(int argc, char* argv[]) {
#ifdef SIGXFSZ
  // Past a file-size limit a write then fails, and the temporary file is
  // removed, instead of the signal ending the program with it left behind.
  signal(SIGXFSZ, SIG_IGN);
#endif
  remove_temporaries_on_signals();
  return run_program(argc, argv, getenv("SOURCE_DATE_EPOCH"));
}
