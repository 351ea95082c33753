// kvq: the command line of the quiz data file tool.
#include <iostream>
#include <string>
#include <vector>

#include "korva_version.h"
#include "kvq/kvq.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  if (arguments.size() == 1 && arguments[0] == "--version") {
    std::cout << "kvq " << KORVA_VERSION << "\n";
    return 0;
  }
  return kvq::KvqMain(arguments, std::cout, std::cerr);
}
