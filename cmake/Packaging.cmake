# Installing both programs with what a desktop needs to offer them (an entry
# for each, their icons and their AppStream metainfo), and a Debian package of
# the lot: `cmake --install build`, `make install PREFIX=...`, `make package`.
include(GNUInstallDirs)

# The fitter's --version is the one place the version is written.
file(STRINGS ${PROJECT_SOURCE_DIR}/fitter/Launch.h version_line REGEX "FitterVersion = \"[0-9.]+\"")
string(REGEX MATCH "[0-9.]+" QUEL_VERSION "${version_line}")

install(TARGETS quelfit quelplot RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS quelfit-qt RUNTIME DESTINATION ${QUEL_TOOLKIT_INSTALL_DIR})
foreach(program Quelfit Quelplot)
  install(FILES ${PROJECT_SOURCE_DIR}/dist/org.quel.${program}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${PROJECT_SOURCE_DIR}/dist/org.quel.${program}.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  install(FILES ${PROJECT_SOURCE_DIR}/dist/org.quel.${program}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endforeach()

# The manual pages, the changelog and the licence, as Debian keeps them:
# compressed with gzip -9n, so that a rebuild gives the same bytes.
set(QUEL_DIST_BUILD ${PROJECT_BINARY_DIR}/dist)
set(compressed "")
foreach(source man/quelfit.1 man/quelplot.1 changelog)
  get_filename_component(name ${source} NAME)
  add_custom_command(OUTPUT ${QUEL_DIST_BUILD}/${name}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QUEL_DIST_BUILD}
    COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/dist/${source} > ${QUEL_DIST_BUILD}/${name}.gz
    DEPENDS ${PROJECT_SOURCE_DIR}/dist/${source} VERBATIM)
  list(APPEND compressed ${QUEL_DIST_BUILD}/${name}.gz)
endforeach()
add_custom_target(quel_dist_files ALL DEPENDS ${compressed})
install(FILES ${QUEL_DIST_BUILD}/quelfit.1.gz ${QUEL_DIST_BUILD}/quelplot.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${QUEL_DIST_BUILD}/changelog.gz ${PROJECT_SOURCE_DIR}/dist/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quel)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quel)
set(CPACK_PACKAGE_VERSION ${QUEL_VERSION})
set(CPACK_PACKAGE_CONTACT "Quel developers <quel@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "fit an exponential model to a measured series, and view the fit")
set(CPACK_PACKAGE_DESCRIPTION "Quelfit fits a straight line and the model a + b*x + c*(exp(d/c*x)-1)
to a series measured at points 1 ... n, judges which describes it better
and gives the global least-squares fit beside; Quelplot draws the fit,
its magnified differences and their normal probability plot.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(QUEL_PYTHON_DEPENDS)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${QUEL_PYTHON_DEPENDS}")
endif()
# The fonts the windows are laid out with.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-ipafont-gothic, fonts-ipafont-mincho, fonts-liberation")
include(CPack)
