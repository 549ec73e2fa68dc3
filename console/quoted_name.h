#pragma once

#include <string>
#include <string_view>

namespace vorna {

// A name or value from outside (a folder, a file, TERM) as a message shows it: as it stands
// where the shell would read it so, otherwise quoted as coreutils' shell-escape style quotes it
// (ls, stat): in single quotes, each run of control characters and bytes that are no UTF-8 in
// $'...' with C escapes ('x'$'\033'']0;TITLE'$'\a'), so that nothing in it reaches the terminal
// as a control and a newline cannot split the message.
std::string quotedName(std::string_view name);

// A word of the command line as a complaint about it shows it: as quotedName does, and in
// single quotes even where the shell would read it as it stands ('--nonsense'), as the
// shell-escape-always style quotes it.
std::string quotedWord(std::string_view word);

} // namespace vorna
