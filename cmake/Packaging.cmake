# The Debian package: both programs, the Python module, the colour map, the
# desktop entry and icon as `cmake --install` lays them out, with the manual
# pages, the copyright file and the Debian changelog. `cpack -G DEB` in the
# build tree writes thermal-reader_<version>-<release>_<arch>.deb.
include(GNUInstallDirs)

# The package's name, not the CMake project's (which has an underscore).
set(THERMAL_PACKAGE_NAME thermal-reader)
set(THERMAL_PACKAGE_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/${THERMAL_PACKAGE_NAME})

# Debian wants manual pages and changelogs compressed at the highest level,
# without the name and time that would make every build's bytes differ.
find_program(THERMAL_GZIP gzip REQUIRED)
set(thermal_compressed)
foreach(source docs/thermal-grid.1 docs/thermal-reader.1 packaging/changelog)
  get_filename_component(name ${source} NAME)
  set(copy ${PROJECT_BINARY_DIR}/packaging/${name})
  add_custom_command(OUTPUT ${copy}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/${source} ${copy}
    COMMAND ${THERMAL_GZIP} -9nf ${copy}
    DEPENDS ${PROJECT_SOURCE_DIR}/${source}
    VERBATIM)
  list(APPEND thermal_compressed ${copy}.gz)
endforeach()
add_custom_target(compressed_docs ALL DEPENDS ${thermal_compressed})

install(FILES ${PROJECT_BINARY_DIR}/packaging/thermal-grid.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
if(THERMAL_BUILD_UI)
  install(FILES ${PROJECT_BINARY_DIR}/packaging/thermal-reader.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION ${THERMAL_PACKAGE_DOCDIR})
install(FILES ${PROJECT_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${THERMAL_PACKAGE_DOCDIR} RENAME changelog.Debian.gz)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${THERMAL_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# The Debian revision; packaging/changelog's newest entry names the same
# version, which the package test checks.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(THERMAL_PACKAGE_MAINTAINER "thermal-reader maintainers <maintainers@thermal-reader.invalid>"
  CACHE STRING "The Debian package's Maintainer field: name <address>")
set(CPACK_PACKAGE_CONTACT "${THERMAL_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "read temperatures off false-colour thermal pictures")
set(CPACK_PACKAGE_DESCRIPTION
"A thermal camera paints each temperature in a colour and prints a colour bar
beside the picture. The window, thermal-reader, shows a picture and reads the
approximate temperature under the pointer by matching its colour to the
nearest row of the bar's colour map. The command-line program, thermal-grid,
reads points, regions and whole temperature grids off BMP, JPEG and PNG
pictures in batches; it can find the bar on each picture and read the range
printed beside it, and writes grids as CSV, NPY or TIFF, previews and colour
maps for the window. The Python module, thermalgrid, gives the same readings
as numpy arrays.")
# The libraries come from dpkg-shlibdeps; what the programs load at run time
# without linking it is named here: Tesseract's English data for reading the
# printed range, and for the window Qt's X11 platform plugin and the DejaVu
# fonts Qt falls back to for its Tahoma (the panel's layout is measured in
# them).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "tesseract-ocr-eng")
# The module is built for one Python version and imports numpy, which its
# extension finds at run time rather than links.
if(THERMAL_PYTHON)
  string(REPLACE "." ";" python_parts ${THERMAL_PYTHON_VERSION})
  list(GET python_parts 0 python_major)
  list(GET python_parts 1 python_minor)
  math(EXPR python_next "${python_minor} + 1")
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS
    ", python3 (>= ${THERMAL_PYTHON_VERSION}), python3 (<< ${python_major}.${python_next}), python3-numpy")
  # thermalgrid.dask, for surveys on Dask, imports these when it is imported;
  # the rest of the module needs none of them.
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS "python3-dask, python3-distributed, python3-pandas")
endif()
if(THERMAL_BUILD_UI)
  string(PREPEND CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-dejavu-core, ")
endif()
# lintian refuses programs that still carry their debugging symbols.
set(CPACK_STRIP_FILES ON)
# The control files' modes as Debian policy gives them.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_THERMAL_FINISH_DEB ${PROJECT_SOURCE_DIR}/packaging/finish-deb.sh)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/FinishDeb.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/FinishDeb.cmake)
include(CPack)
