#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace vorna::e2e {

// One cell of a tmux pane as capture-pane shows it. Colours: -1 the terminal's default,
// 0-15 the ANSI colours (90-97 as 8-15), otherwise the xterm-256 index.
struct PaneCell {
    std::string glyph; // UTF-8
    int foreground = -1;
    int background = -1;
    bool bold = false;
    bool blink = false;
    // Drawn from the terminal's line-drawing set: `glyph` is then its VT100 letter ('q' ─).
    bool lineDrawing = false;
};

// Reads `capture-pane -e` output into rows of cells.
std::vector<std::vector<PaneCell>> parseStyledCapture(std::string_view capture);

// A program running in a detached tmux pane of a tmux server of its own (tmux -L), so tests
// never touch the user's sessions. The server is killed when the session is destroyed.
class TmuxSession {
public:
    struct Options {
        std::string command; // a shell command line
        int columns = 80;
        int rows = 25;
        // Set for the command only, e.g. LANG and TERM.
        std::map<std::string, std::string> environment;
    };

    static bool tmuxAvailable();
    // Quotes `text` as one word for the shell.
    static std::string shellQuote(std::string_view text);

    // Throws std::runtime_error when tmux does not start the session.
    explicit TmuxSession(const Options& options);
    ~TmuxSession();
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    // Keys by tmux's names ("Up", "F1", "M-x", "Escape", "C-c"), all in one send-keys.
    void sendKeys(const std::vector<std::string>& keys);
    void sendLiteral(std::string_view text);
    void resize(int columns, int rows);

    // The pane's rows as text, trailing blanks removed.
    std::vector<std::string> captureText();
    std::vector<std::vector<PaneCell>> captureCells();
    // A tmux format about the pane ("#{alternate_on}", "#{cursor_flag}", "#{pane_tty}").
    std::string query(std::string_view format);

    // Waits until `text` shows anywhere in the pane; false when `timeout` passes first.
    bool waitForText(std::string_view text, std::chrono::milliseconds timeout);
    // The same for a test that the caller gives.
    template <typename Predicate>
    bool waitUntil(Predicate predicate, std::chrono::milliseconds timeout);

    void stop();

private:
    std::string tmux(std::vector<std::string> arguments);

    std::string socket_;
    bool running_ = false;
};

template <typename Predicate>
bool TmuxSession::waitUntil(Predicate predicate, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        if (predicate()) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

} // namespace vorna::e2e
