# The hardening that Debian builds its packages with: a position-independent executable, stack
# protection, fortified libc calls, control-flow protection where the processor has it, and
# relocations read-only and bound at start. On in the release, play and package presets; the
# sanitizers and the fuzz targets bring their own instrumentation, which fortified calls would
# hide from them, and a web build has no ELF program to harden.
option(VORNA_HARDEN "Build with the hardening flags of Debian's own packages" OFF)

if(VORNA_HARDEN AND NOT EMSCRIPTEN)
    if(VORNA_SANITIZE OR VORNA_BUILD_FUZZ)
        message(FATAL_ERROR "VORNA_HARDEN goes with neither VORNA_SANITIZE nor VORNA_BUILD_FUZZ")
    endif()
    # _FORTIFY_SOURCE works through the optimiser.
    if(CMAKE_BUILD_TYPE MATCHES "^(Debug)?$")
        message(FATAL_ERROR "VORNA_HARDEN needs an optimised build type, such as Release")
    endif()
    include(CheckCXXCompilerFlag)
    include(CheckPIESupported)
    check_pie_supported()
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)
    add_compile_options(-fstack-protector-strong -fstack-clash-protection
        -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2)
    # The branch protection of x86 and of Arm: each compiler knows its own processor's.
    foreach(flag -fcf-protection -mbranch-protection=standard)
        string(MAKE_C_IDENTIFIER "VORNA_HAS${flag}" supported)
        check_cxx_compiler_flag(${flag} ${supported})
        if(${supported})
            add_compile_options(${flag})
        endif()
    endforeach()
    add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()
