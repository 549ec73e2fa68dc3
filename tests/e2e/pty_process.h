#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace vorna::e2e {

// A program on a pseudo-terminal of its own, as a terminal emulator runs one: everything it
// writes to the terminal is kept; what is sent is what the emulator's keys send. Its standard
// input and output are the terminal; its errors go to `errors` where given. In a session of its
// own, with the terminal as its controlling terminal, or without one (as under su -c, setsid),
// the terminal's name then closed to it. Killed with the object if it still runs then.
class PtyProcess {
public:
    struct Options {
        int rows = 25;
        int columns = 80;
        bool controllingTerminal = true;
        // The user the program runs as (root only): without a controlling terminal, one who may
        // not open the terminal by its name.
        std::optional<uid_t> user;
        // Variables set, or removed where std::nullopt.
        std::map<std::string, std::optional<std::string>> environment;
        std::string errors = "/dev/null";
    };

    PtyProcess(const std::vector<std::string>& arguments, const Options& options);
    ~PtyProcess();
    PtyProcess(const PtyProcess&) = delete;
    PtyProcess& operator=(const PtyProcess&) = delete;

    pid_t pid() const { return pid_; }
    void send(std::string_view bytes);
    // Sets the terminal's size, as an emulator's window that changed size does.
    void resize(int rows, int columns);
    // Reads what the program writes for `duration`.
    void readFor(std::chrono::milliseconds duration);
    // Reads what the program has written, waiting up to `waitMs` for it; whether anything came.
    bool readSome(int waitMs);
    // Bytes sent that the program has not read yet.
    int unreadInput() const;
    // The exit status (128 + N for signal N) once the program has ended.
    std::optional<int> exitStatus();
    // Reads what the program writes until it ends; its exit status (128 + N for signal N), or
    // std::nullopt where it still runs after `limit`.
    std::optional<int> waitForExit(std::chrono::milliseconds limit = std::chrono::seconds(15));
    const std::string& output() const { return output_; }

private:
    int master_ = -1;
    // Kept open, so that what the program has not read can be counted.
    int slave_ = -1;
    pid_t pid_ = 0;
    std::optional<int> exitStatus_;
    std::string output_;
};

} // namespace vorna::e2e
