# libfaketime freezes the time of day, and with it the game's seed, for the end-to-end tests
# and the terminal benchmarks. VORNA_FAKETIME_LIBRARY stays unset where it is not installed.
find_file(VORNA_FAKETIME_LIBRARY libfaketime.so.1
    PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/faketime /usr/lib/faketime /usr/lib64/faketime
        /usr/local/lib/faketime
    NO_DEFAULT_PATH)
