# Run by CPack on the package it has made: adds the control fields that CPack does not know
# (Built-Using) and makes the package again with dpkg-deb, under the times that
# cmake/package_staged.cmake set.
foreach(deb ${CPACK_PACKAGE_FILES})
    set(unpacked ${CPACK_TOPLEVEL_DIRECTORY}/vorna-unpacked)
    file(REMOVE_RECURSE ${unpacked})
    execute_process(COMMAND dpkg-deb --raw-extract ${deb} ${unpacked} RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "cannot unpack ${deb}")
    endif()
    file(READ ${unpacked}/DEBIAN/control control)
    string(REPLACE "\nDescription:" "\nBuilt-Using: ${CPACK_VORNA_BUILT_USING}\nDescription:"
        control "${control}")
    file(WRITE ${unpacked}/DEBIAN/control "${control}")
    execute_process(COMMAND dpkg-deb --root-owner-group -Zxz --build ${unpacked} ${deb}
        OUTPUT_QUIET RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "cannot make ${deb} again")
    endif()
    file(REMOVE_RECURSE ${unpacked})
endforeach()
