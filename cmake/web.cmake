# The build for the web with Debian's emscripten: the same core in WebAssembly, the web back end,
# and the page's static files.

# emscripten's own tools run on node and find their modules (acorn) in Debian's shared folder.
set(VORNA_NODE_MODULES /usr/share/nodejs CACHE PATH "Debian's shared node modules")
set_property(GLOBAL PROPERTY RULE_LAUNCH_LINK
    "${CMAKE_COMMAND} -E env NODE_PATH=${VORNA_NODE_MODULES}")

# The game ends its phases and reports its failures by exceptions: their catching is on.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
