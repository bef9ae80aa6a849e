// The program: the arguments joined by single blanks are the command line of the
// run in the current directory.
#include <string>

#include "platform/Host.h"
#include "run/RunServer.h"

int main(int argc, char** argv) {
  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine += ' ';
    commandLine += argv[i];
  }
  orvatrix::Host host = orvatrix::SystemHost();
  return orvatrix::RunServer(commandLine, host);
}
