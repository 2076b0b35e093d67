# cpack -G DEB into a scratch folder: the package has Debian's name, holds the program, the
# gzipped manual page and the documents, and the program unpacked from it runs. Its changelog is
# dated by the last commit (or SOURCE_DATE_EPOCH), and a second package of the same build is the
# same bytes.
include(${CMAKE_CURRENT_LIST_DIR}/installed_files.cmake)

find_program(DPKG_DEB dpkg-deb)
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
if(NOT DPKG_DEB OR NOT DPKG_SHLIBDEPS)
  message("skipped: dpkg-deb and dpkg-shlibdeps (package dpkg-dev) are needed to make a .deb")
  return()
endif()

file(REMOVE_RECURSE ${SCRATCH})
make_package(${SCRATCH} deb)
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE arch
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)

execute_process(COMMAND ${DPKG_DEB} --field ${deb} Package Version Architecture Depends
                        Recommends
                OUTPUT_VARIABLE fields COMMAND_ERROR_IS_FATAL ANY)
foreach(line "Package: tabvert" "Version: ${VERSION}-1" "Architecture: ${arch}"
             "Recommends: libcups2")
  string(FIND "${fields}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the control fields lack '${line}':\n${fields}")
  endif()
endforeach()
# The print library is opened at run time, never linked: the program needs it for no start.
string(REGEX MATCH "Depends: [^\n]*libcups" depends "${fields}")
if(depends)
  message(FATAL_ERROR "the package depends on the print library:\n${fields}")
endif()

execute_process(COMMAND ${DPKG_DEB} -x ${deb} ${SCRATCH}/root COMMAND_ERROR_IS_FATAL ANY)
expect_exactly(${SCRATCH}/root/usr
  bin/tabvert
  share/man/man1/tabvert.1.gz
  share/doc/tabvert/README.md
  share/doc/tabvert/krv-format.md
  share/doc/tabvert/copyright
  share/bash-completion/completions/tabvert
  share/doc/tabvert/changelog.Debian.gz
  share/doc/tabvert/examples/CONTACTS.DBF
  share/doc/tabvert/examples/MEMBERS.DBF)
expect_version(${SCRATCH}/root/usr/bin/tabvert ${VERSION})

if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND git log -1 --format=%ct WORKING_DIRECTORY ${SOURCE_DIR}
                  RESULT_VARIABLE status OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                  ERROR_QUIET)
  if(status EQUAL 0)
    set(ENV{SOURCE_DATE_EPOCH} ${epoch})
  endif()
endif()
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
  execute_process(COMMAND gzip -dc ${SCRATCH}/root/usr/share/doc/tabvert/changelog.Debian.gz
                  OUTPUT_VARIABLE changelog COMMAND_ERROR_IS_FATAL ANY)
  string(FIND "${changelog}" ">  ${date}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the changelog is not dated ${date}:\n${changelog}")
  endif()
endif()

make_package(${SCRATCH}/again again)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${deb} ${again}
                RESULT_VARIABLE different)
if(NOT different EQUAL 0)
  message(FATAL_ERROR "two packages of the same build differ")
endif()
file(REMOVE_RECURSE ${SCRATCH})
