# The game in a web page: in site/ of the build folder, the static files any web server can
# serve as they are: the page (index.html, its script and style, the icon), the program
# (vorna.js, vorna.wasm) and the game's files packed for it (vorna.data).
set(vorna_site ${PROJECT_BINARY_DIR}/site)

add_executable(vorna_web_game web_main.cpp)
target_link_libraries(vorna_web_game PRIVATE vorna_game vorna_web vorna_web_files)
vorna_target_warnings(vorna_web_game)
set_target_properties(vorna_web_game PROPERTIES
    OUTPUT_NAME vorna
    SUFFIX .js
    RUNTIME_OUTPUT_DIRECTORY ${vorna_site})

# The shipped site files, template and best-game file, in the page's own folder.
file(GLOB vorna_data_files ${PROJECT_SOURCE_DIR}/data/VORNA.*)
set(vorna_packed_files)
foreach(file ${vorna_data_files})
    get_filename_component(name ${file} NAME)
    list(APPEND vorna_packed_files "SHELL:--preload-file ${file}@/vorna/${name}")
endforeach()
set_property(TARGET vorna_web_game APPEND PROPERTY LINK_DEPENDS ${vorna_data_files})

target_link_options(vorna_web_game PRIVATE
    # The waits suspend the program on the page's promises; the game's deepest waits keep
    # more of the stack than the default room holds.
    -sASYNCIFY
    -sASYNCIFY_STACK_SIZE=65536
    -sASYNCIFY_IMPORTS=[vorna_page_wait,vorna_storage_lock,vorna_storage_load,vorna_storage_save]
    -sALLOW_MEMORY_GROWTH=1
    -sENVIRONMENT=web
    ${vorna_packed_files})

# The page itself.
set(vorna_page_files index.html page.js page.css)
set(vorna_page_outputs)
foreach(file ${vorna_page_files})
    add_custom_command(OUTPUT ${vorna_site}/${file}
        COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/web/${file} ${vorna_site}/${file}
        DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/web/${file}
        VERBATIM)
    list(APPEND vorna_page_outputs ${vorna_site}/${file})
endforeach()

# The icon, drawn from the game's icon (packaging/icon) by the icon's own tool.
set(vorna_icon_drawing ${PROJECT_SOURCE_DIR}/packaging/icon/vorna_icon.txt)
set(vorna_icon_folder ${CMAKE_CURRENT_BINARY_DIR}/icon)
add_custom_command(OUTPUT ${vorna_site}/icon.svg
    COMMAND make_icon ${vorna_icon_drawing} ${vorna_icon_folder} 32
    COMMAND ${CMAKE_COMMAND} -E copy ${vorna_icon_folder}/scalable/apps/vorna.svg
        ${vorna_site}/icon.svg
    DEPENDS make_icon ${vorna_icon_drawing}
    COMMENT "Drawing the page's icon"
    VERBATIM)
list(APPEND vorna_page_outputs ${vorna_site}/icon.svg)
add_custom_target(vorna_web_page ALL DEPENDS ${vorna_page_outputs})
