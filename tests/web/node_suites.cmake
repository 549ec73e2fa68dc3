# The core's test suites built for the web and run under node (the emulator of the web preset),
# on the real files of the building machine. Tests of what a browser has not (processes,
# signals, file modes and owners, locks between processes) are left out by name.

# GoogleTest from the sources Debian ships with it, built for the web.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# Node with the machine's files and environment, as a test program expects them.
set(vorna_test_environment ${CMAKE_CURRENT_LIST_DIR}/node_environment.js)
set(vorna_test_link_options
    "SHELL:-sNODERAWFS=1"
    "SHELL:-sALLOW_MEMORY_GROWTH=1"
    "SHELL:-sEXIT_RUNTIME=1"
    "SHELL:-sENVIRONMENT=node"
    "SHELL:--pre-js ${vorna_test_environment}")

# Left out: locks held by other processes, games killed or ending together in child processes,
# limits of a process (file size, descriptors), pipes and sockets under a file's name, files of
# another owner, and whatever else runs in a child process (inChild), which node cannot start.
set(vorna_browserless_tests
    InChild.*
    TextFileLinks.OnlyThePlayersOwnLinkToThePlayersOwnFileIsWrittenThrough
    BestGameFileFaults.*
    FullDisk.*
    RecordingsOnAFullDisk.*
    TextFileTest.AFileLockedByAnotherProgramIsRefused
    TextFileTest.OnlyRegularFilesAreOpenedAndOthersRefusedAtOnce
    TextFileTest.TheUpdateLockIsOnTheRealFileWhichOnlyItsTurnMayOpen
    TextFileTest.TheUpdateLockInAFolderThatTakesNoFileIsStillTheFiles
    TextFileTest.AGameThatWaitedOnAReplacedFileHoldsTheNewOne
    TextFileTest.ALockHeldLongerThanTheWaitIsPermissionDenied
    LimitedTextFileTest.*
    WholeFileWithoutRoom.*
    BestGameRewrite.*
    SharedScoreFolder.*
    *SpecialGameFiles.*Pipe
    *SpecialGameFiles.*Socket
    *KilledDuringTheRewrite.*)
list(JOIN vorna_browserless_tests ":" vorna_browserless_filter)
set(vorna_test_discovery TEST_FILTER "-${vorna_browserless_filter}")
