# Run by cpack before and after it makes the .deb (CPACK_PRE_BUILD_SCRIPTS and
# CPACK_POST_BUILD_SCRIPTS). Its archiver reads a backslash in a file name as
# a folder separator, and the window's colour map is named d:\ColorMap.bmp:
# before, such files leave the staging folder; after, they go into the package
# with dpkg-deb, which takes any name, and every member gets Debian's modes
# whatever the builder's umask.
set(set_aside "${CPACK_TOPLEVEL_DIRECTORY}/backslash-names")
if(NOT DEFINED CPACK_PACKAGE_FILES)
  file(REMOVE_RECURSE "${set_aside}")
  execute_process(COMMAND sh "${CPACK_THERMAL_FINISH_DEB}" set-aside
                    "${CPACK_TEMPORARY_DIRECTORY}" "${set_aside}"
                  COMMAND_ERROR_IS_FATAL ANY)
else()
  foreach(package IN LISTS CPACK_PACKAGE_FILES)
    execute_process(COMMAND sh "${CPACK_THERMAL_FINISH_DEB}" finish
                      "${package}" "${set_aside}"
                    COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
endif()
