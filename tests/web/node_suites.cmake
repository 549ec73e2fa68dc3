# The core's test suites built for the web and run under node (the emulator of the web preset),
# on the real files of the building machine, with the page's own rewrite and update lock
# (platform/web/web_files.cpp) over stand-ins for the browser's storage and locks. Tests of what
# a browser has not (processes, signals, file modes and owners, locks between processes) are left
# out by name.

# GoogleTest from the sources Debian ships with it, built for the web.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# Node with the machine's files and environment, as a test program expects them, and stand-ins
# for the browser's storage and locks, emptied at each test.
set(vorna_test_environment ${CMAKE_CURRENT_LIST_DIR}/node_environment.js)
add_library(vorna_node_main STATIC ${CMAKE_CURRENT_LIST_DIR}/node_main.cpp)
target_link_libraries(vorna_node_main PUBLIC GTest::gtest)
vorna_target_warnings(vorna_node_main)
set(vorna_test_main vorna_node_main)
set(vorna_test_link_options
    "SHELL:-sNODERAWFS=1"
    # The page's storage suspends the program until node's stand-in for it has answered.
    "SHELL:-sASYNCIFY"
    "SHELL:-sASYNCIFY_STACK_SIZE=65536"
    "SHELL:-sASYNCIFY_IMPORTS=[vorna_page_wait,vorna_storage_lock,vorna_storage_load,vorna_storage_save]"
    "SHELL:-sALLOW_MEMORY_GROWTH=1"
    "SHELL:-sEXIT_RUNTIME=1"
    "SHELL:-sENVIRONMENT=node"
    "SHELL:--pre-js ${vorna_test_environment}")

# Left out: what a page has not (locks held by other processes, games killed or ending together
# in child processes, limits of a process (file size, descriptors), pipes and sockets under a
# file's name, files of another owner, and whatever else runs in a child process (inChild),
# which node cannot start), what the POSIX files do that the page's do not (a temporary file
# beside a rewritten one, a lock on the file itself), and a best-game file changed by hand
# between two games, where the page takes the copy in its storage.
set(vorna_browserless_tests
    InChild.*
    TextFileLinks.OnlyThePlayersOwnLinkToThePlayersOwnFileIsWrittenThrough
    BestGameFileFaults.*
    FullDisk.*
    RecordingsOnAFullDisk.*
    RecordingsOfGamesEndingTogether.*
    TextFileTest.AFileLockedByAnotherProgramIsRefused
    TextFileTest.OnlyRegularFilesAreOpenedAndOthersRefusedAtOnce
    TextFileTest.TheUpdateLockIsOnTheRealFileWhichOnlyItsTurnMayOpen
    TextFileTest.TheUpdateLockInAFolderThatTakesNoFileIsStillTheFiles
    TextFileTest.AGameThatWaitedOnAReplacedFileHoldsTheNewOne
    TextFileTest.TheUpdateLockRemovesOnlyLeftoversOfTheFilesOwnRewrites
    TextFileTest.TheUpdateLockCleansUpOnlyTheGamesOwnFolder
    FinalTally.TheBestGameFileKeepsTheLargerValueAsOneRecordLine
    LimitedTextFileTest.*
    WholeFileWithoutRoom.*
    BestGameRewrite.*
    SharedScoreFolder.*
    *SpecialGameFiles.*Pipe
    *SpecialGameFiles.*Socket
    *KilledDuringTheRewrite.*)
list(JOIN vorna_browserless_tests ":" vorna_browserless_filter)
set(vorna_test_discovery TEST_FILTER "-${vorna_browserless_filter}")
