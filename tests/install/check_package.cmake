# cpack -G DEB into a scratch folder: the package has Debian's name, holds the program, the
# gzipped manual page and the documents, and the program unpacked from it runs.
include(${CMAKE_CURRENT_LIST_DIR}/installed_files.cmake)

find_program(DPKG_DEB dpkg-deb)
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
if(NOT DPKG_DEB OR NOT DPKG_SHLIBDEPS)
  message("skipped: dpkg-deb and dpkg-shlibdeps (package dpkg-dev) are needed to make a .deb")
  return()
endif()

file(REMOVE_RECURSE ${SCRATCH})
execute_process(COMMAND ${CPACK} -G DEB -B ${SCRATCH} --config ${BUILD_DIR}/CPackConfig.cmake
                WORKING_DIRECTORY ${BUILD_DIR} RESULT_VARIABLE status OUTPUT_VARIABLE out
                ERROR_VARIABLE out)
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE arch
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(deb ${SCRATCH}/tabvert_${VERSION}-1_${arch}.deb)
if(NOT status EQUAL 0 OR NOT EXISTS ${deb})
  message(FATAL_ERROR "cpack did not make ${deb} (${status}):\n${out}")
endif()

execute_process(COMMAND ${DPKG_DEB} --field ${deb} Package Version Architecture Depends
                OUTPUT_VARIABLE fields COMMAND_ERROR_IS_FATAL ANY)
foreach(line "Package: tabvert" "Version: ${VERSION}-1" "Architecture: ${arch}" "libcups2")
  string(FIND "${fields}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the control fields lack '${line}':\n${fields}")
  endif()
endforeach()

execute_process(COMMAND ${DPKG_DEB} -x ${deb} ${SCRATCH}/root COMMAND_ERROR_IS_FATAL ANY)
expect_exactly(${SCRATCH}/root/usr
  bin/tabvert
  share/man/man1/tabvert.1.gz
  share/doc/tabvert/README.md
  share/doc/tabvert/krv-format.md
  share/doc/tabvert/copyright
  share/doc/tabvert/changelog.Debian.gz
  share/doc/tabvert/examples/CONTACTS.DBF
  share/doc/tabvert/examples/MEMBERS.DBF)
expect_version(${SCRATCH}/root/usr/bin/tabvert ${VERSION})
file(REMOVE_RECURSE ${SCRATCH})
