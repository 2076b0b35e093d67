# The flags Debian builds its packages with, from dpkg-buildflags with all its hardening: libc
# calls checked for overflows (_FORTIFY_SOURCE), the stack protector, relocations made read-only
# and bound at start (relro, bindnow), and a position-independent program.
find_program(TABVERT_DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT TABVERT_DPKG_BUILDFLAGS)
  message(FATAL_ERROR "TABVERT_DEBIAN_FLAGS needs dpkg-buildflags (package dpkg-dev)")
endif()
foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
  # From the source folder, so that its -ffile-prefix-map takes the source's path out of the
  # program as a Debian build does.
  execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                          ${TABVERT_DPKG_BUILDFLAGS} --get ${kind}
                  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE flags_${kind}
                  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
endforeach()
# Ahead of the build type's flags, which keep the last word on optimisation and NDEBUG.
string(PREPEND CMAKE_CXX_FLAGS "${flags_CPPFLAGS} ${flags_CXXFLAGS} ")
string(PREPEND CMAKE_EXE_LINKER_FLAGS "${flags_LDFLAGS} ")

# Position-independent whatever the compiler's default.
include(CheckPIESupported)
check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
