# Every target of ours builds with the same strict warnings. They stop the build only where
# VORNA_WERROR asks (the presets of our own checks), so that a distribution's build with a newer
# compiler is not broken by a warning that compiler has learnt since.
option(VORNA_WERROR "Treat compiler warnings as errors" OFF)
function(vorna_target_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
    if(VORNA_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
    # GCC 12 at -O2 and above reports overlapping copies inside std::string concatenation
    # that cannot happen (GCC bug 105329), so that one warning stays off for it.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
        target_compile_options(${target} PRIVATE -Wno-restrict)
    endif()
endfunction()
