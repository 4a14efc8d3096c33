#pragma once

struct CommandLine;

// `varnok COMMAND`: asks the running varnok over the session bus, prints its answer, and returns the exit
// status (0 done, 1 bad arguments, 2 no running varnok). Needs a QCoreApplication, not a display.
int runCommand(const CommandLine& line);
