# What a user gets: the program, its manual page and its documents, in the GNU layout under the
# prefix. Libraries, tests, benchmarks and fuzz targets stay in the build.
include(GNUInstallDirs)

install(TARGETS tabvert RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES doc/tabvert.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# Where Debian's bash-completion loads a command's completion when it is first completed.
install(FILES completion/tabvert DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
# The installed README speaks of the installed program: what concerns the source (building,
# testing, packaging) is left out, what only an installed copy needs is put in, and the program
# is tabvert on the PATH, not build/tabvert. The documents of doc/ lie beside it, so its links
# into doc/ lose that folder.
file(READ README.md readme)
string(REGEX REPLACE "<!-- source only -->\n[^<]*(<[^!][^<]*)*<!-- end of source only -->\n" ""
       readme "${readme}")
string(REGEX REPLACE "<!-- installed only\n([^>]*)-->\n" "\\1" readme "${readme}")
string(REGEX REPLACE "<!--[^>]*-->\n" "" readme "${readme}")
string(REPLACE "build/tabvert" "tabvert" readme "${readme}")
string(REPLACE "](doc/" "](" readme "${readme}")
file(WRITE ${PROJECT_BINARY_DIR}/docs/README.md "${readme}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS README.md)
install(FILES ${PROJECT_BINARY_DIR}/docs/README.md doc/krv-format.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
install(FILES examples/CONTACTS.DBF examples/MEMBERS.DBF
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

# The Debian package: cpack -G DEB in the build folder gives tabvert_1.01-1_amd64.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tabvert)
set(CPACK_PACKAGE_VENDOR "The Tabvert Authors")
set(CPACK_PACKAGE_CONTACT "The Tabvert Authors <tabvert@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "convert dBASE tables into KRV contact files")
set(CPACK_PACKAGE_DESCRIPTION
    "Tabvert reads dBASE tables (.DBF: dBASE III, III PLUS, IV and 7, FoxPro 2\n"
    "and Visual FoxPro, with their memo files) and writes their live records as\n"
    "contact files of the KRV contact system (.KRV, fixed 262-byte records).\n"
    "Its full-screen terminal program shows each table's structure, asks which\n"
    "contact field each dBASE field fills, and can print its screens; the\n"
    "commands convert, show and dump do the same for scripts.")
string(CONCAT CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The print scheduler's library is loaded only when a print needs it, and the program runs
# without it (a print then goes to the line-printer device): recommended, as Debian has it for
# a library opened at run time, not a dependency.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libcups2 (>= 1.7.0)")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Stripped by the script below, as Debian strips: CPack's own strip leaves the .comment section.
set(CPACK_STRIP_FILES OFF)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                                                GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# Debian wants the program stripped, the manual page and a changelog gzipped, and the dates of
# the source, not of the build.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian_tree.cmake)
set(CPACK_TABVERT_MANDIR ${CMAKE_INSTALL_MANDIR})
set(CPACK_TABVERT_DOCDIR ${CMAKE_INSTALL_DOCDIR})
set(CPACK_TABVERT_BINDIR ${CMAKE_INSTALL_BINDIR})
set(CPACK_TABVERT_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_TABVERT_STRIP ${CMAKE_STRIP})
include(CPack)
