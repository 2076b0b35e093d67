# lintian -I --pedantic on the package of a build made with Debian's flags: no tag but the two
# that are meant (hardening, stripping and the changelog all pass).
include(${CMAKE_CURRENT_LIST_DIR}/installed_files.cmake)

find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
find_program(LINTIAN lintian)
if(NOT DPKG_SHLIBDEPS OR NOT LINTIAN)
  message("skipped: dpkg-shlibdeps (package dpkg-dev) and lintian are needed")
  return()
endif()

# The package is not uploaded to Debian's archive, so its changelog closes no bug; the screens
# say "transfered", as the program always has. "thIk" is no text of the program: the bytes of
# two instructions of the optimised code happen to spell it.
set(meant
    "initial-upload-closes-no-bugs"
    "spelling-error-in-binary transfered transferred"
    "spelling-error-in-binary thIk think")

file(REMOVE_RECURSE ${SCRATCH})
make_package(${SCRATCH} deb)
execute_process(COMMAND ${LINTIAN} -I --pedantic ${deb} OUTPUT_VARIABLE report
                ERROR_VARIABLE errors)
string(REGEX MATCHALL "[^\n]+" lines "${report}")
set(unexpected "")
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^[EWIPXO]: tabvert[^:]*: ([^[]+[^ []).*$")
    string(APPEND unexpected "${line}\n")
    continue()
  endif()
  list(FIND meant "${CMAKE_MATCH_1}" index)
  if(index EQUAL -1)
    string(APPEND unexpected "${line}\n")
  endif()
endforeach()
if(NOT unexpected STREQUAL "")
  message(FATAL_ERROR "lintian reports:\n${unexpected}${errors}")
endif()
file(REMOVE_RECURSE ${SCRATCH})
