# Programs that write sources at build time (the glyph table, the icons) run on the building
# machine. A native build makes them itself. A cross build (the web) cannot run what it
# compiles, so it makes them in a native build of their own, host-tools/ in its build folder,
# configured with no back end and building only them, and runs them from there.

# The generators of a native build (or of the host tools' build), in one target for that build.
if(NOT CMAKE_CROSSCOMPILING)
    add_custom_target(vorna_generators)
else()
    include(ExternalProject)
    find_program(VORNA_HOST_CXX NAMES c++ g++ clang++ NO_CMAKE_FIND_ROOT_PATH REQUIRED
        DOC "The building machine's C++ compiler, for the generators")
    set(vorna_host_tools_dir ${PROJECT_BINARY_DIR}/host-tools)
    # Made once every generator is known, as the programs it builds are named for the build.
    function(vorna_add_host_tools)
        get_property(programs GLOBAL PROPERTY vorna_host_programs)
        ExternalProject_Add(vorna_host_tools
            SOURCE_DIR ${PROJECT_SOURCE_DIR}
            BINARY_DIR ${vorna_host_tools_dir}
            CMAKE_ARGS
                -DCMAKE_BUILD_TYPE=Release
                -DCMAKE_CXX_COMPILER=${VORNA_HOST_CXX}
                -DVORNA_GENERATORS_ONLY=ON
            BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target vorna_generators
            BUILD_BYPRODUCTS ${programs}
            INSTALL_COMMAND ""
            LOG_CONFIGURE ON
            LOG_BUILD ON
            LOG_OUTPUT_ON_FAILURE ON
            # The generators' sources may have changed; an up-to-date build costs little.
            BUILD_ALWAYS ON)
    endfunction()
    cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL vorna_add_host_tools)
endif()

# A generator: built here in a native build; in a cross build, the same program of the host
# tools' build, at the same place in its build folder.
function(vorna_generator target)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
    if(NOT CMAKE_CROSSCOMPILING)
        add_executable(${target} ${ARG_SOURCES})
        target_link_libraries(${target} PRIVATE ${ARG_DEPENDS})
        vorna_target_warnings(${target})
        add_dependencies(vorna_generators ${target})
        return()
    endif()
    file(RELATIVE_PATH folder ${PROJECT_BINARY_DIR} ${CMAKE_CURRENT_BINARY_DIR})
    set(program ${vorna_host_tools_dir}/${folder}/${target})
    set_property(GLOBAL APPEND PROPERTY vorna_host_programs ${program})
    add_executable(${target} IMPORTED GLOBAL)
    set_target_properties(${target} PROPERTIES IMPORTED_LOCATION ${program})
    add_dependencies(${target} vorna_host_tools)
endfunction()
