/*
 * Runs a private Xvfb server and works its windows through command line tools. The constructor
 * returns once the server has reported its display number, which run() then puts before each
 * xdotool or xwd command as DISPLAY. Those commands report failure only as empty output, which
 * callers see as no window, a zero rectangle or an empty image. Pictures come as xwd dumps, which
 * readWindowDump turns into plain RGB pixels. A window manager is optional, and stop() ends it
 * before the server it is connected to.
 */
#include "tests/e2e/x_display.h"

#include "tests/e2e/tmux_session.h"
#include "tests/e2e/unattended_run.h"

#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace vorna::e2e {

namespace {

// Goes by the exit status of the shell's own lookup, so the program itself is not started.
bool installed(const char* program) {
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

// Reads four bytes, the first the most significant: 00 00 04 00 gives 1024. The caller makes sure
// that `at` + 3 is inside `bytes`.
std::uint32_t bigEndian(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    }
    return value;
}

// Fields of the dump's header, 32-bit words in big-endian order, by their place.
enum Field : std::size_t {
    headerSize = 0,
    pixmapFormat = 2,
    width = 4,
    height = 5,
    byteOrder = 7,
    bitsPerPixel = 11,
    bytesPerLine = 12,
    redMask = 14,
    greenMask = 15,
    blueMask = 16,
    colourCount = 19,
    fieldCount = 25,
};

constexpr std::uint32_t zPixmap = 2;
// Bytes of one colour map entry; the entries lie between the header and the pixels.
constexpr std::size_t dumpColourSize = 12;

} // namespace

// Accepts only direct colour dumps with 8 bits each of red, green and blue, in that order from the
// top, so a pixel's value needs no conversion to 0xRRGGBB. Any other format, or a dump cut short,
// gives std::nullopt.
std::optional<vorna::testing::WindowImage> readWindowDump(std::string_view bytes) {
    if (bytes.size() < fieldCount * 4) {
        return std::nullopt;
    }
    const auto field = [&](Field which) { return bigEndian(bytes, which * 4); };
    const std::uint32_t bits = field(bitsPerPixel);
    if (field(pixmapFormat) != zPixmap || (bits != 24 && bits != 32) ||
        field(redMask) != 0xFF0000 || field(greenMask) != 0x00FF00 || field(blueMask) != 0x0000FF) {
        return std::nullopt;
    }
    vorna::testing::WindowImage image;
    image.width = static_cast<int>(field(width));
    image.height = static_cast<int>(field(height));
    const std::size_t lineBytes = field(bytesPerLine);
    const std::size_t pixelBytes = bits / 8;
    // The header's stated size is used, not the 100 bytes of its fields, because the window's name
    // follows them and counts as header.
    const std::size_t start =
        static_cast<std::size_t>(field(headerSize)) + field(colourCount) * dumpColourSize;
    // A row may be longer than its pixels, as padding is allowed, but not shorter.
    if (bytes.size() < start + lineBytes * static_cast<std::size_t>(image.height) ||
        lineBytes < pixelBytes * static_cast<std::size_t>(image.width)) {
        return std::nullopt;
    }
    const bool leastFirst = field(byteOrder) == 0;
    image.pixels.reserve(static_cast<std::size_t>(image.width) * image.height);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const std::size_t at = start + static_cast<std::size_t>(y) * lineBytes +
                                   static_cast<std::size_t>(x) * pixelBytes;
            std::uint32_t value = 0;
            for (std::size_t i = 0; i < pixelBytes; ++i) {
                // Takes the most significant byte first in either order. With 4 bytes stored least
                // first, B G R X, the places read are 3, 2, 1, 0, giving 0xXXRRGGBB; the mask
                // below then drops the unused byte.
                const std::size_t byte = leastFirst ? pixelBytes - 1 - i : i;
                value = value << 8 | static_cast<unsigned char>(bytes[at + byte]);
            }
            image.pixels.push_back(value & 0xFFFFFF);
        }
    }
    return image;
}

std::optional<std::string> XServer::unavailable() {
    for (const char* program : {"Xvfb", "xdotool", "xwd"}) {
        if (!installed(program)) {
            return std::string(program) + " is not installed";
        }
    }
    return std::nullopt;
}

std::optional<std::string> XServer::windowManagerUnavailable() {
    if (!installed("openbox")) {
        return std::string("openbox is not installed");
    }
    return std::nullopt;
}

XServer::XServer(int widthPx, int heightPx, bool sharedMemory) {
    // The server writes the display number it chose to the descriptor -displayfd names.
    std::array<int, 2> numberPipe{};
    if (::pipe(numberPipe.data()) != 0) {
        throw std::runtime_error("no pipe for Xvfb");
    }
    constexpr int numberFd = 3;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Must be the same descriptor as the "3" in the arguments below.
    posix_spawn_file_actions_adddup2(&actions, numberPipe[1], numberFd);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // A depth of 24 gives the 8-bit colour masks that readWindowDump asks for.
    const std::string size = std::to_string(widthPx) + "x" + std::to_string(heightPx) + "x24";
    std::vector<const char*> arguments = {"Xvfb", "-displayfd", "3",         "-screen",
                                          "0",    size.c_str(), "-nolisten", "tcp"};
    if (!sharedMemory) {
        arguments.insert(arguments.end(), {"-extension", "MIT-SHM"});
    }
    // The list's end mark has to come after the optional arguments.
    arguments.push_back(nullptr);
    const int spawned = posix_spawnp(&pid_, "Xvfb", &actions, nullptr,
                                     const_cast<char* const*>(arguments.data()), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(numberPipe[1]);
    std::string number;
    char c = 0;
    // Blocks until the server has written its number and a newline. If Xvfb exits instead, the
    // read meets the end of the pipe, since this process has closed its own writing end.
    while (spawned == 0 && ::read(numberPipe[0], &c, 1) == 1 && c != '\n') {
        number += c;
    }
    ::close(numberPipe[0]);
    if (spawned != 0 || number.empty()) {
        // The destructor does not run for a constructor that throws, so a server that started
        // without giving a number is ended and reaped here.
        if (spawned == 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        throw std::runtime_error("Xvfb does not start");
    }
    display_ = ":" + number;
}

XServer::~XServer() {
    stop();
}

void XServer::startWindowManager() {
    // A fresh home keeps a user's own openbox settings from changing where windows are placed. It
    // is made before the manager and outlives it in stop().
    managerHome_ = std::make_unique<vorna::testing::TemporaryFolder>();
    const std::string home = managerHome_->path().string();
    std::string program = commandOutput("command -v openbox");
    // The shell's answer ends in a newline, which is not part of the path.
    if (!program.empty() && program.back() == '\n') {
        program.pop_back();
    }
    manager_ = std::make_unique<UnattendedProcess>(
        std::vector<std::string>{program, "--sm-disable"}, "/dev/null",
        std::map<std::string, std::optional<std::string>>{{"DISPLAY", display_},
                                                          {"HOME", home},
                                                          {"XDG_CONFIG_HOME", home},
                                                          {"XDG_CACHE_HOME", home}});
    // openbox's own window, which says that it manages the screen (_NET_SUPPORTING_WM_CHECK).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (run("xdotool search --class Openbox").empty()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            throw std::runtime_error("openbox does not start");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// May be called more than once: a test stops the server itself and the destructor calls again,
// when the cleared pid_ makes it do nothing. Waiting after the signal means the server is gone on
// return and leaves no zombie.
void XServer::stop() {
    manager_.reset();
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        pid_ = 0;
    }
}

// With display ":5" the shell gets "DISPLAY=:5 xdotool ...", which sets the variable for that one
// command and leaves the test's own environment alone.
std::string XServer::run(const std::string& command) {
    return commandOutput("DISPLAY=" + display_ + " " + command + " 2>/dev/null");
}

std::optional<std::string> XServer::waitForWindow(std::string_view className,
                                                  std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The anchors demand the whole name, so "vorna" does not find "vorna2"; the quotes keep the
    // shell from reading the pattern.
    const std::string search = "xdotool search --onlyvisible --classname " +
                               TmuxSession::shellQuote("^" + std::string(className) + "$");
    while (std::chrono::steady_clock::now() < deadline) {
        std::string window = run(search);
        // Several windows may match, one id a line; the first is taken.
        if (const auto end = window.find('\n'); end != std::string::npos) {
            return window.substr(0, end);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
}

// The keys go to whichever window has the focus, as from a keyboard, so one command first sets the
// focus and waits for it. Names may be combinations such as "alt+Return".
void XServer::pressKeys(const std::string& window, const std::vector<std::string>& keys) {
    std::string command = "xdotool windowfocus --sync " + window + " key --delay 20";
    for (const std::string& key : keys) {
        command += " " + TmuxSession::shellQuote(key);
    }
    run(command);
}

PixelRect XServer::geometry(const std::string& window) {
    // Lines of NAME=VALUE.
    const std::string lines = run("xdotool getwindowgeometry --shell " + window);
    const auto value = [&](const std::string& name) {
        const auto at = lines.find(name + "=");
        // Skips the name and its equals sign; atoi then stops at the line's end, so "WIDTH=960"
        // gives 960. A name that is not there gives 0, as when the window has gone.
        return at == std::string::npos ? 0 : std::atoi(lines.c_str() + at + name.size() + 1);
    };
    return {value("X"), value("Y"), value("WIDTH"), value("HEIGHT")};
}

void XServer::resize(const std::string& window, int widthPx, int heightPx) {
    run("xdotool windowsize --sync " + window + " " + std::to_string(widthPx) + " " +
        std::to_string(heightPx));
}

// Destroys the window but leaves its client connected, unlike killClient, which has the server cut
// the client's connection.
void XServer::destroyWindow(const std::string& window) {
    run("xdotool windowclose " + window);
}

void XServer::killClient(const std::string& window) {
    run("xdotool windowkill " + window);
}

// A failed or unreadable dump becomes an empty image, not an error, so a caller that polls can try
// again.
vorna::testing::WindowImage XServer::picture(const std::string& window) {
    return readWindowDump(run("xwd -silent -id " + window)).value_or(vorna::testing::WindowImage{});
}

} // namespace vorna::e2e
