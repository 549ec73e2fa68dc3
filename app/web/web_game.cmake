# The game in a web page: in site/ of the build folder, the static files any web server can
# serve as they are, and that a browser also plays opened from the folder itself (file://):
# the page (index.html, its script and style, the icons, the web app manifest, the service
# worker that keeps the page offline) and the program, vorna.js, with the WebAssembly and the
# game's files inside it. VORNA_WEB_SINGLE_FILE=OFF keeps them apart (vorna.wasm, vorna.data)
# for a host that serves the folder only.
option(VORNA_WEB_SINGLE_FILE "The page's program, its WebAssembly and the game's files in one script" ON)
set(vorna_site ${PROJECT_BINARY_DIR}/site)

add_executable(vorna_web_game web_main.cpp)
target_link_libraries(vorna_web_game PRIVATE vorna_game vorna_web vorna_web_files)
target_compile_definitions(vorna_web_game PRIVATE VORNA_VERSION="${PROJECT_VERSION}")
vorna_target_warnings(vorna_web_game)
# The program's side of the page's recordings.
set(vorna_recordings_bridge ${CMAKE_CURRENT_SOURCE_DIR}/web/recordings_bridge.js)
target_link_options(vorna_web_game PRIVATE "SHELL:--js-library ${vorna_recordings_bridge}")
set_property(TARGET vorna_web_game APPEND PROPERTY LINK_DEPENDS ${vorna_recordings_bridge})
set_target_properties(vorna_web_game PROPERTIES
    OUTPUT_NAME vorna
    SUFFIX .js
    RUNTIME_OUTPUT_DIRECTORY ${vorna_site})

# The shipped site files, template and best-game file, in the page's own folder.
file(GLOB vorna_data_files ${PROJECT_SOURCE_DIR}/data/VORNA.*)
set(vorna_packed_files)
if(VORNA_WEB_SINGLE_FILE)
    set(vorna_pack --embed-file)
    set(vorna_program_files vorna.js)
else()
    set(vorna_pack --preload-file)
    set(vorna_program_files vorna.js vorna.wasm vorna.data)
endif()
foreach(file ${vorna_data_files})
    get_filename_component(name ${file} NAME)
    list(APPEND vorna_packed_files "SHELL:${vorna_pack} ${file}@/vorna/${name}")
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
    -sSINGLE_FILE=$<BOOL:${VORNA_WEB_SINGLE_FILE}>
    ${vorna_packed_files})

# The page itself.
set(vorna_page_files index.html page.js recordings.js page.css manifest.webmanifest)
set(vorna_page_outputs)
foreach(file ${vorna_page_files})
    add_custom_command(OUTPUT ${vorna_site}/${file}
        COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/web/${file} ${vorna_site}/${file}
        DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/web/${file}
        VERBATIM)
    list(APPEND vorna_page_outputs ${vorna_site}/${file})
endforeach()

# The icons, drawn from the game's icon (packaging/icon) by the icon's own tool: the page's
# scalable one, and the app's at 192 and 512 pixels and a maskable one.
set(vorna_icon_drawing ${PROJECT_SOURCE_DIR}/packaging/icon/vorna_icon.txt)
set(vorna_icon_folder ${CMAKE_CURRENT_BINARY_DIR}/icon)
set(vorna_icon_files icon.svg icon-192.png icon-512.png icon-maskable.png)
list(TRANSFORM vorna_icon_files PREPEND ${vorna_site}/ OUTPUT_VARIABLE vorna_icon_outputs)
add_custom_command(OUTPUT ${vorna_icon_outputs}
    COMMAND make_icon ${vorna_icon_drawing} ${vorna_icon_folder} 192 512
    COMMAND ${CMAKE_COMMAND} -E copy ${vorna_icon_folder}/scalable/apps/vorna.svg
        ${vorna_site}/icon.svg
    COMMAND ${CMAKE_COMMAND} -E copy ${vorna_icon_folder}/192x192/apps/vorna.png
        ${vorna_site}/icon-192.png
    COMMAND ${CMAKE_COMMAND} -E copy ${vorna_icon_folder}/512x512/apps/vorna.png
        ${vorna_site}/icon-512.png
    COMMAND make_icon --maskable ${vorna_icon_drawing} ${vorna_site}/icon-maskable.png 512
    DEPENDS make_icon ${vorna_icon_drawing}
    COMMENT "Drawing the page's icons"
    VERBATIM)
list(APPEND vorna_page_outputs ${vorna_icon_outputs})

# The service worker, with this version's files and a version named by what they hold, so that
# any change to any of them makes a new worker that the browsers take.
set(vorna_site_files ${vorna_page_files} ${vorna_icon_files} ${vorna_program_files})
add_custom_command(OUTPUT ${vorna_site}/service-worker.js
    COMMAND ${CMAKE_COMMAND} -DSITE=${vorna_site} "-DFILES=${vorna_site_files}"
        -DTEMPLATE=${CMAKE_CURRENT_SOURCE_DIR}/web/service-worker.js
        -P ${CMAKE_CURRENT_SOURCE_DIR}/web/service_worker.cmake
    DEPENDS ${vorna_page_outputs} vorna_web_game ${CMAKE_CURRENT_SOURCE_DIR}/web/service-worker.js
        ${CMAKE_CURRENT_SOURCE_DIR}/web/service_worker.cmake
    COMMENT "Writing the page's service worker"
    VERBATIM)
add_custom_target(vorna_web_page ALL DEPENDS ${vorna_page_outputs} ${vorna_site}/service-worker.js)
