# cmake --install --strip into a scratch DESTDIR, as the README says: exactly the program, the
# manual page and the documents arrive, the program runs, the README's links lead to the
# documents installed beside it, and the manual page renders without a warning.
include(${CMAKE_CURRENT_LIST_DIR}/installed_files.cmake)

file(REMOVE_RECURSE ${SCRATCH})
execute_process(COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${SCRATCH}
                        ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix /usr --strip
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()

expect_exactly(${SCRATCH}/usr
  bin/tabvert
  share/man/man1/tabvert.1
  share/doc/tabvert/README.md
  share/doc/tabvert/krv-format.md
  share/doc/tabvert/copyright
  share/bash-completion/completions/tabvert
  share/doc/tabvert/examples/CONTACTS.DBF
  share/doc/tabvert/examples/MEMBERS.DBF)
expect_version(${SCRATCH}/usr/bin/tabvert ${VERSION})
expect_links_resolve(${SCRATCH}/usr/share/doc/tabvert/README.md)
# The installed README speaks of the installed program, not of the checkout.
file(READ ${SCRATCH}/usr/share/doc/tabvert/README.md readme)
foreach(checkout_only "build/" "scripts/" "<!--" "## Quick start")
  string(FIND "${readme}" "${checkout_only}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "the installed README speaks of '${checkout_only}'")
  endif()
endforeach()
foreach(installed "## Trying it" "tabvert show examples/CONTACTS.DBF")
  string(FIND "${readme}" "${installed}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the installed README lacks '${installed}'")
  endif()
endforeach()

find_program(GROFF groff REQUIRED)
execute_process(COMMAND ${GROFF} -ww -man -z ${SCRATCH}/usr/share/man/man1/tabvert.1
                RESULT_VARIABLE status ERROR_VARIABLE warnings)
if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "the manual page does not render cleanly (${status}):\n${warnings}")
endif()
file(REMOVE_RECURSE ${SCRATCH})
