/*
 * Runs the game in a tmux pane for the end-to-end tests, and works out through the game library
 * what that run should show. A session turns its options into one shell command line; that shell
 * leaves the pid, terminal settings, stderr and exit status as files in the folder's root. Queries
 * then poll those files or a fresh capture of the pane, so a test sends keys, waits for a result
 * and only then compares. The planning function at the end plays the same opening steps on a
 * fixture at the frozen hour, giving tests their expected site and marks.
 */
#include "tests/e2e/game_session.h"

#include "game/flow/phases.h"
#include "platform/colour_map.h"
#include "platform/cp437.h"
#include "tests/e2e/unattended_run.h"
#include "tests/support/game_fixture.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <sys/ioctl.h>
#include <unistd.h>

namespace vorna::e2e {

namespace {

// A file that does not exist or cannot be opened reads as an empty string, which the callers that
// poll for content rely on.
std::string readWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The output of a shell command line, trailing line ends removed.
std::string trimmedOutput(const std::string& command) {
    std::string output = commandOutput(command);
    while (!output.empty() && output.back() == '\n') {
        output.pop_back();
    }
    return output;
}

std::string q(const std::filesystem::path& path) {
    return TmuxSession::shellQuote(path.string());
}

// The glyphs of one captured row, one UTF-8 string per column.
std::vector<std::string> rowGlyphs(const std::string& row) {
    std::vector<std::string> columns;
    for (std::size_t i = 0; i < row.size();) {
        const auto lead = static_cast<unsigned char>(row[i]);
        // The lead byte gives the length of the UTF-8 sequence: 0xE2, which starts a box-drawing
        // character, is at least 0xE0 and below 0xF0, so three bytes become one column.
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        columns.push_back(row.substr(i, length));
        i += length;
    }
    return columns;
}

} // namespace

GameFolder::GameFolder() {
    std::filesystem::create_directory(game());
    vorna::testing::copyShippedData(game());
}

std::optional<std::string> GameSession::unavailable(bool fixedSeed) {
    if (!TmuxSession::tmuxAvailable()) {
        return "tmux is not installed";
    }
    if (fixedSeed && std::string_view(VORNA_FAKETIME_LIBRARY).empty()) {
        return "libfaketime is not installed";
    }
    return std::nullopt;
}

// The command is quoted in two layers: each word for the inner shell, then the whole line again as
// the argument of sh -c. The inner shell writes its own pid and then uses exec, so the program
// that replaces it keeps that pid. The descriptor limit is set in the inner shell, leaving the
// outer one free to record the status. The folder is kept by reference and must outlive the
// session.
GameSession::GameSession(const GameFolder& folder, Options options) : folder_(folder) {
    std::string game =
        "echo $$ > " + q(folder.root() / "pid") + "; " +
        (options.openFilesLimit ? "ulimit -n " + std::to_string(*options.openFilesLimit) + "; "
                                : "") +
        "exec" + (options.ownSession ? " setsid -w" : "");
    for (const auto& word : options.runner) {
        game += " " + TmuxSession::shellQuote(word);
    }
    game += " env";
    // env takes its options (-u) before any assignment.
    for (const auto& word : options.environment) {
        game += " " + TmuxSession::shellQuote(word);
    }
    if (options.fixedSeed) {
        // Only the time of day stands still; the monotonic clock times the tones.
        // A sanitizer build would refuse to start with a library preloaded before its runtime.
        game += " FAKETIME=" + TmuxSession::shellQuote(frozenTime) +
                " FAKETIME_DONT_FAKE_MONOTONIC=1 ASAN_OPTIONS=verify_asan_link_order=0" +
                " LD_PRELOAD=" + TmuxSession::shellQuote(VORNA_FAKETIME_LIBRARY);
    }
    game += " " +
            TmuxSession::shellQuote(options.program.empty() ? VORNA_GAME_BINARY : options.program);
    if (options.inGameFolder) {
        game += " --folder " + q(folder.game());
    }
    for (const auto& word : options.arguments) {
        game += " " + TmuxSession::shellQuote(word);
    }
    // Left unquoted so that the inner shell acts on them. It starts in the game folder, so "> out"
    // creates the file there.
    game += " " + options.redirections;
    // The game runs as a child of the pane's shell, which notes its status afterwards and keeps
    // the pane's terminal open, so that its settings can still be read; after a hang-up there
    // is no terminal left to keep.
    TmuxSession::Options paneOptions;
    // No core files from the signals that would dump one.
    paneOptions.command =
        std::string(options.hangUpIgnored ? "trap '' HUP; " : "") + "ulimit -c 0; cd " +
        q(folder.game()) + " && stty -g > " + q(folder.root() / "stty-before") + "; sh -c " +
        TmuxSession::shellQuote(game) + " 2> " + q(folder.root() / "stderr") + "; echo $? > " +
        q(folder.root() / "status.part") + "; mv " + q(folder.root() / "status.part") + " " +
        q(folder.root() / "status") + (options.hangUpIgnored ? "" : "; exec sleep 600");
    paneOptions.rows = options.rows;
    paneOptions.environment = {{"LANG", "C.UTF-8"},
                               {"TERM", "xterm-256color"},
                               {"TZ", "UTC"},
                               {"SDL_AUDIODRIVER", "dummy"}};
    pane_.emplace(paneOptions);
}

OtherPlayer::OtherPlayer(const GameFolder& folder, uid_t user)
    : user_(user), runner_{"setpriv", "--reuid=" + std::to_string(user),
                           "--regid=" + std::to_string(user), "--clear-groups"},
      program_((folder.root() / "vorna").string()) {
    namespace fs = std::filesystem;
    fs::permissions(folder.root(), fs::perms::owner_all | fs::perms::group_read |
                                       fs::perms::group_exec | fs::perms::others_read |
                                       fs::perms::others_exec);
    // copy_file throws if the target exists, so a folder can serve only one OtherPlayer.
    fs::copy_file(VORNA_GAME_BINARY, program_);
    fs::permissions(program_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
}

std::optional<std::string> OtherPlayer::unavailable() const {
    // The game runs as the session runs it, through env: setpriv itself starts a program with
    // root's rights still in hand, which a program it starts no longer has.
    std::string probe;
    for (const auto& word : runner_) {
        probe += TmuxSession::shellQuote(word) + " ";
    }
    // With stderr joined to the output, the reason for a failed start ends up in the message
    // returned below.
    probe += "env " + TmuxSession::shellQuote(program_) + " --version 2>&1";
    const std::string output = trimmedOutput(probe);
    if (output.starts_with("vorna ")) {
        return std::nullopt;
    }
    return "user " + std::to_string(user_) + " cannot run " + program_ + " (" + output +
           "): a folder above it is closed to them; a TMPDIR that every user may enter lets "
           "the test run";
}

bool GameSession::waitForTextAt(int row, int column, std::string_view expected,
                                std::chrono::milliseconds timeout) {
    // The length is counted in glyphs, not bytes: three box-drawing characters take nine bytes but
    // only three columns.
    const int length = static_cast<int>(rowGlyphs(std::string(expected)).size());
    return pane_->waitUntil([&] { return text(row, column, length) == expected; }, timeout);
}

std::string GameSession::screen() {
    std::string text;
    for (const auto& line : pane_->captureText()) {
        text += line + "\n";
    }
    return text;
}

// Each call captures the pane anew, so two calls may see different screens. A row outside the pane
// gives an empty string, while blanks inside it come back as spaces. The column must be 1 or more.
std::string GameSession::text(int row, int column, int length) {
    const auto rows = pane_->captureText();
    if (row < 1 || static_cast<std::size_t>(row) > rows.size()) {
        return {};
    }
    auto columns = rowGlyphs(rows[static_cast<std::size_t>(row - 1)]);
    // captureText drops trailing blanks.
    columns.resize(std::max(columns.size(), static_cast<std::size_t>(column - 1 + length)), " ");
    std::string result;
    for (int i = column - 1; i < column - 1 + length; ++i) {
        result += columns[static_cast<std::size_t>(i)];
    }
    return result;
}

pid_t GameSession::gamePid() {
    const auto pidFile = folder_.root() / "pid";
    // The shell creates the file before echo fills it, so the wait is for content rather than
    // existence. After a time-out the result is 0.
    pane_->waitUntil([&] { return !readWholeFile(pidFile).empty(); }, screenTimeout);
    return static_cast<pid_t>(std::atoi(readWholeFile(pidFile).c_str()));
}

// The shell writes the status to status.part and then renames it, so once this name exists its
// content is complete.
bool GameSession::exited() const {
    return std::filesystem::exists(folder_.root() / "status");
}

std::optional<int> GameSession::shellStatus() {
    if (!pane_->waitUntil([this] { return exited(); }, screenTimeout)) {
        return std::nullopt;
    }
    return std::atoi(readWholeFile(folder_.root() / "status").c_str());
}

std::optional<int> GameSession::waitForExit(std::chrono::milliseconds timeout) {
    if (!pane_->waitUntil([this] { return exited(); }, timeout)) {
        return std::nullopt;
    }
    const std::optional<int> status = shellStatus();
    // A status of 130 means signal 2, so it is not reported as an exit; exitSignal returns the 2.
    if (!status || *status > signalStatusBase) {
        return std::nullopt;
    }
    return status;
}

// A time-out also gives 0, so check exited first where the difference matters.
int GameSession::exitSignal() {
    const std::optional<int> status = shellStatus();
    return status && *status > signalStatusBase ? *status - signalStatusBase : 0;
}

std::string GameSession::terminalSettings() {
    // This works after the game has ended because the pane's shell goes on to a long sleep that
    // holds the terminal open.
    return trimmedOutput("stty -g < " + TmuxSession::shellQuote(pane_->query("#{pane_tty}")));
}

int GameSession::unreadInput() {
    const std::string tty = pane_->query("#{pane_tty}");
    // O_NOCTTY keeps the pane's terminal from becoming the test's controlling terminal. If it
    // cannot be opened the result stays -1, which a wait for 0 does not accept.
    const int fd = ::open(tty.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    int waiting = -1;
    if (fd >= 0) {
        ::ioctl(fd, FIONREAD, &waiting);
        ::close(fd);
    }
    return waiting;
}

std::string GameSession::settingsBefore() const {
    std::string settings = readWholeFile(folder_.root() / "stty-before");
    // Trimmed as trimmedOutput does, so that it compares equal to terminalSettings.
    while (!settings.empty() && settings.back() == '\n') {
        settings.pop_back();
    }
    return settings;
}

std::string GameSession::errorOutput() const {
    return readWholeFile(folder_.root() / "stderr");
}

std::string glyphs(std::string_view bytes) {
    std::string text;
    for (const char byte : bytes) {
        // The cast matters where char is signed: 0xC8 would otherwise arrive as a negative number.
        text += cp437ToUtf8(static_cast<std::uint8_t>(byte));
    }
    return text;
}

int terminalColour(int pcColour) {
    return nearestXterm256(pcPalette.at(static_cast<std::size_t>(pcColour)));
}

// The calls follow the order of real play, because random numbers drawn in another order would
// give another site. The clock is therefore set before the program starts, and the first
// expedition is set up even when a site is chosen afterwards.
PlannedExpedition plannedExpedition(std::optional<int> chosenSite) {
    vorna::testing::GameFixture fixture;
    fixture.useShippedData();
    fixture.device.setTimeOfDay({frozenHours, 0, 0, 0});
    Game& game = fixture.game;
    startProgram(game);
    startNewGame(game);
    beginExpedition(game);
    if (chosenSite) {
        // Site selection draws no random numbers: it only sets the expedition.
        game.state.expedition = static_cast<float>(*chosenSite);
        beginExpedition(game);
    }
    // The screen places the plan's mark; a key answers the briefing.
    fixture.device.answer(" ");
    drawExpeditionScreen(game);
    return {game.state, game.siteLines, game.siteGrid};
}

std::string PlannedExpedition::buried(int row, int column) const {
    return glyphs(std::string(1, siteGrid.buried(row, column)));
}

// For row 10, column 41 this gives 3 Down and then 13 Right. The square must not lie above or left
// of the start, since a negative difference would become a huge count.
std::vector<std::string> stepsTo(int row, int column) {
    // The marker starts on grid row 7, column 28.
    std::vector<std::string> steps(static_cast<std::size_t>(row - 7), "Down");
    steps.insert(steps.end(), static_cast<std::size_t>(column - 28), "Right");
    return steps;
}

} // namespace vorna::e2e
