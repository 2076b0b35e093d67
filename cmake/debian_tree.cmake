# Run by CPack on the staged tree before the .deb is made: the program stripped, the manual page
# gzipped, the changelog Debian's tools look for, and one date for all of it.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()

# The date is the last commit's unless SOURCE_DATE_EPOCH gives one; CPack dates the files in
# the package by it, and string(TIMESTAMP) reads it too. Two packages of one commit are then
# the same bytes. Outside a git checkout, with no SOURCE_DATE_EPOCH, the date is the build's.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND git log -1 --format=%ct
                  WORKING_DIRECTORY ${CPACK_TABVERT_SOURCE_DIR} RESULT_VARIABLE status
                  OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(status EQUAL 0 AND epoch MATCHES "^[0-9]+$")
    set(ENV{SOURCE_DATE_EPOCH} ${epoch})
  endif()
endif()

set(root ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
# As Debian strips a program: its symbols, and the .comment section naming the compiler.
execute_process(COMMAND ${CPACK_TABVERT_STRIP} --remove-section=.comment
                        ${root}/${CPACK_TABVERT_BINDIR}/tabvert
                COMMAND_ERROR_IS_FATAL ANY)
# -n keeps the name and time out of the archive, so equal inputs give equal packages.
execute_process(COMMAND gzip -9nf ${root}/${CPACK_TABVERT_MANDIR}/man1/tabvert.1
                COMMAND_ERROR_IS_FATAL ANY)

set(doc_dir ${root}/${CPACK_TABVERT_DOCDIR})
string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE ${doc_dir}/changelog.Debian
     "tabvert (${CPACK_PACKAGE_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}) unstable; urgency=low\n"
     "\n"
     "  * Release ${CPACK_PACKAGE_VERSION}.\n"
     "\n"
     " -- ${CPACK_PACKAGE_CONTACT}  ${date}\n")
execute_process(COMMAND gzip -9nf ${doc_dir}/changelog.Debian COMMAND_ERROR_IS_FATAL ANY)
