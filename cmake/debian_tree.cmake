# Run by CPack on the staged tree before the .deb is made: the manual page gzipped, and the
# changelog Debian's tools look for.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
set(root ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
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
