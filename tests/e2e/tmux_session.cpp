/*
 * Drives tmux from the tests by running its command-line client once per request and reading what
 * it prints. A session starts its own tmux server under a unique socket name, and its later
 * requests pass through one helper that adds that name. Keys and resizes go out as tmux commands,
 * while the screen comes back as captured text, either as trimmed rows or parsed from escape
 * sequences into styled cells. Waiting is done by polling fresh captures. The constructor must
 * succeed before anything can be sent, and stopping the session kills the server with its pane.
 */
#include "tests/e2e/tmux_session.h"

#include <atomic>
#include <cstdlib>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vorna::e2e {

namespace {

// tmux itself reads and writes the pane's text as UTF-8 only under a UTF-8 locale.
constexpr const char* tmuxLocale = "LANG=C.UTF-8";

struct CommandResult {
    int status = -1;
    std::string output;
};

// Runs a program found through PATH and collects its standard output; its error output still goes
// where the test's own goes. The output is read to the end before waiting for the child, because a
// child that filled the pipe would otherwise block and never exit.
CommandResult runCommand(const std::vector<std::string>& arguments) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child needs the write end only as its standard output. The parent closes its copy after
    // the spawn too, since the read loop sees the end of the output only when no write end is left
    // open.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeFds[1]);

    std::vector<char*> argv;
    for (const auto& argument : arguments) {
        // These pointers borrow the strings in `arguments`, which outlive the spawn call.
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        // LC_ALL would outrank the LANG appended below, and an inherited LANG would be a second
        // entry for the same name.
        if (std::string_view(*variable).starts_with("LANG=") ||
            std::string_view(*variable).starts_with("LC_ALL=")) {
            continue;
        }
        envp.push_back(*variable);
    }
    envp.push_back(const_cast<char*>(tmuxLocale));
    envp.push_back(nullptr);

    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    CommandResult result;
    if (spawned != 0) {
        ::close(pipeFds[0]);
        return result;
    }
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) {
        result.output.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal has no exit status and is reported as -1, like one that could not
    // be spawned.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// A newline ends a line rather than separating two, so "a\n\nb\n" gives "a", "" and "b", and empty
// text gives no lines.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Expects `i` at the 38 or 48 and leaves it on N, so the caller's loop steps past it. For
// 38;5;130, `i` goes from 0 to 2 and the colour becomes 130; without the skip, the 5 would be read
// as blink.
void applyColour(const std::vector<int>& parameters, std::size_t& i, int& colour) {
    // 38;5;N and 48;5;N; 38;2;R;G;B is not used by the programs under test.
    if (i + 2 < parameters.size() && parameters[i + 1] == 5) {
        colour = parameters[i + 2];
        i += 2;
    }
}

void applySgr(const std::vector<int>& parameters, PaneCell& style) {
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        const int p = parameters[i];
        // A reset clears colours and attributes, but line drawing is switched by shift out and
        // shift in, so it has to survive.
        if (p == 0) {
            const bool lineDrawing = style.lineDrawing;
            style = PaneCell{};
            style.lineDrawing = lineDrawing;
        } else if (p == 1) {
            style.bold = true;
        } else if (p == 22) {
            style.bold = false;
        } else if (p == 5) {
            style.blink = true;
        } else if (p == 25) {
            style.blink = false;
        } else if (p >= 30 && p <= 37) {
            style.foreground = p - 30;
        } else if (p >= 90 && p <= 97) {
            style.foreground = p - 90 + 8;
        } else if (p == 39) {
            style.foreground = -1;
        } else if (p >= 40 && p <= 47) {
            style.background = p - 40;
        } else if (p >= 100 && p <= 107) {
            style.background = p - 100 + 8;
        } else if (p == 49) {
            style.background = -1;
        } else if (p == 38) {
            applyColour(parameters, i, style.foreground);
        } else if (p == 48) {
            applyColour(parameters, i, style.background);
        }
    }
}

// Takes the length from the lead byte alone: 0xE2, which starts the line glyph ─, gives 3. ASCII
// gives 1.
std::size_t utf8Length(unsigned char lead) {
    if (lead >= 0xF0) {
        return 4;
    }
    if (lead >= 0xE0) {
        return 3;
    }
    if (lead >= 0xC0) {
        return 2;
    }
    return 1;
}

} // namespace

// Walks the capture once, keeping a running style that is copied into a cell for each character.
std::vector<std::vector<PaneCell>> parseStyledCapture(std::string_view capture) {
    std::vector<std::vector<PaneCell>> rows(1);
    // The styles carry over from one line to the next, as capture-pane writes them.
    PaneCell style;
    std::size_t i = 0;
    while (i < capture.size()) {
        const char c = capture[i];
        if (c == '\n') {
            rows.emplace_back();
            ++i;
            continue;
        }
        if (c == '\033' && i + 1 < capture.size() && capture[i + 1] == '[') {
            std::size_t end = i + 2;
            std::vector<int> parameters;
            int value = 0;
            // Tells a missing number from a written one. A missing number counts as 0, so ESC[m
            // yields {0}, a reset, and ESC[1;31m yields {1, 31}.
            bool any = false;
            while (end < capture.size() &&
                   ((capture[end] >= '0' && capture[end] <= '9') || capture[end] == ';')) {
                if (capture[end] == ';') {
                    parameters.push_back(any ? value : 0);
                    value = 0;
                    any = false;
                } else {
                    value = value * 10 + (capture[end] - '0');
                    any = true;
                }
                ++end;
            }
            parameters.push_back(any ? value : 0);
            // Sequences with another final byte are skipped without touching the style.
            if (end < capture.size() && capture[end] == 'm') {
                applySgr(parameters, style);
            }
            i = end + 1;
            continue;
        }
        // capture-pane marks the line-drawing set with shift out and shift in.
        if (c == '\016' || c == '\017') {
            style.lineDrawing = c == '\016';
            ++i;
            continue;
        }
        if (c == '\033') {
            // Other escapes (character set switches) carry no cell.
            i += 2;
            continue;
        }
        const std::size_t length = utf8Length(static_cast<unsigned char>(c));
        PaneCell cell = style;
        cell.glyph = std::string(capture.substr(i, length));
        rows.back().push_back(cell);
        i += length;
    }
    // The newline after the last line opens a row that stays empty; dropping it keeps the row
    // count equal to the lines captured. An empty capture gives no rows.
    if (rows.back().empty()) {
        rows.pop_back();
    }
    return rows;
}

bool TmuxSession::tmuxAvailable() {
    return runCommand({"tmux", "-V"}).status == 0;
}

// Within single quotes only the quote itself is special, so each one closes the word, adds an
// escaped quote and reopens it: it's becomes 'it'\''s'.
std::string TmuxSession::shellQuote(std::string_view text) {
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

TmuxSession::TmuxSession(const Options& options) {
    static std::atomic<int> sessionsMade{0};
    // The process id keeps parallel test processes apart, and the counter keeps sessions within
    // one process apart.
    socket_ = "vorna-e2e-" + std::to_string(::getpid()) + "-" + std::to_string(sessionsMade++);
    // Running env inside the pane lets a given TERM replace the one tmux sets there. The command
    // is quoted as a single word, so only the inner sh interprets it.
    std::string command = "exec env";
    for (const auto& [name, value] : options.environment) {
        command += " " + shellQuote(name + "=" + value);
    }
    command += " sh -c " + shellQuote(options.command);
    const CommandResult started = runCommand(
        {"tmux", "-L", socket_, "-f", "/dev/null", "new-session", "-d", "-s", "main", "-x",
         std::to_string(options.columns), "-y", std::to_string(options.rows), command});
    if (started.status != 0) {
        throw std::runtime_error("tmux did not start the session");
    }
    running_ = true;
    // Keep the pane (and what it shows) when the program ends.
    tmux({"set-option", "-t", "main", "remain-on-exit", "on"});
}

TmuxSession::~TmuxSession() {
    stop();
}

// Clearing the flag makes a second call harmless, as when the destructor follows an explicit stop.
void TmuxSession::stop() {
    if (running_) {
        tmux({"kill-server"});
        running_ = false;
    }
}

// The exit status is dropped, so callers see a failed command only through its output.
std::string TmuxSession::tmux(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"tmux", "-L", socket_});
    return runCommand(arguments).output;
}

void TmuxSession::sendKeys(const std::vector<std::string>& keys) {
    std::vector<std::string> arguments = {"send-keys", "-t", "main"};
    arguments.insert(arguments.end(), keys.begin(), keys.end());
    tmux(arguments);
}

// With -l tmux takes the text as characters, so "Up" types two letters instead of pressing the
// arrow key.
void TmuxSession::sendLiteral(std::string_view text) {
    tmux({"send-keys", "-t", "main", "-l", std::string(text)});
}

void TmuxSession::resize(int columns, int rows) {
    tmux(
        {"resize-window", "-t", "main", "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

std::vector<std::string> TmuxSession::captureText() {
    auto lines = splitLines(tmux({"capture-pane", "-p", "-t", "main"}));
    for (auto& line : lines) {
        // For a blank row the search returns npos, and npos + 1 wraps to 0, which erases the whole
        // line.
        line.erase(line.find_last_not_of(' ') + 1);
    }
    return lines;
}

std::vector<std::vector<PaneCell>> TmuxSession::captureCells() {
    // -e adds the style sequences and -N keeps trailing spaces, so coloured blanks at a row's end
    // still become cells.
    return parseStyledCapture(tmux({"capture-pane", "-p", "-e", "-N", "-t", "main"}));
}

std::string TmuxSession::query(std::string_view format) {
    std::string answer = tmux({"display-message", "-p", "-t", "main", std::string(format)});
    while (!answer.empty() && answer.back() == '\n') {
        answer.pop_back();
    }
    return answer;
}

// The text must fit within one row, as rows are searched separately.
bool TmuxSession::waitForText(std::string_view text, std::chrono::milliseconds timeout) {
    return waitUntil(
        [&] {
            for (const auto& line : captureText()) {
                if (line.find(text) != std::string::npos) {
                    return true;
                }
            }
            return false;
        },
        timeout);
}

} // namespace vorna::e2e
