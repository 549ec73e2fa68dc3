#pragma once

#include <string>
#include <vector>

namespace vorna::e2e {

// Every signal that a program may catch and whose default action ends the process, found by
// letting each one act by default on a child process: the platform's own list, real-time
// signals included.
std::vector<int> signalsThatEndAProcess();

// A signal's short name for a test name: "TERM", "RTMIN3".
std::string signalName(int number);

} // namespace vorna::e2e
