# A static library of ours from the sources it names: each file is listed where its library is
# made, so that a new file joins the library someone puts it in and no other. Its headers are
# reached from the project's root ("console/console.h"), and what it depends on is passed on to
# whatever links it.
function(vorna_library target)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
    add_library(${target} STATIC ${ARG_SOURCES})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${ARG_DEPENDS})
    vorna_target_warnings(${target})
endfunction()
