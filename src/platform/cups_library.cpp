#include "platform/cups_library.h"

#include <dlfcn.h>

#include <cstdlib>
#include <type_traits>

namespace tabvert::platform {
namespace {

// The versioned name, so that only a library of the interface the program was built against
// is taken: the unversioned one belongs to the development package.
constexpr const char* kLibraryName = "libcups.so.2";

// For tests only: set to anything, it makes the program behave as on a machine without the
// library. It can take printing away, never bring anything in.
constexpr const char* kTestWithoutLibrary = "TABVERT_TEST_WITHOUT_PRINT_LIBRARY";

const CupsLibrary* Load() {
  if (std::getenv(kTestWithoutLibrary) != nullptr) return nullptr;
  // The library is never unloaded: its per-thread state and the handlers it registers live
  // as long as the process.
  void* const handle = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return nullptr;
  static CupsLibrary library;
  bool complete = true;
  const auto find = [handle, &complete](const char* name, auto& function) {
    function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(handle, name));
    complete = complete && function != nullptr;
  };
  // Each member is looked up by its own name.
#define TABVERT_FIND(name) find(#name, library.name)
  TABVERT_FIND(cupsCancelJob2);
  TABVERT_FIND(cupsDoRequest);
  TABVERT_FIND(cupsEncryption);
  TABVERT_FIND(cupsFinishDocument);
  TABVERT_FIND(cupsFreeDests);
  TABVERT_FIND(cupsGetNamedDest);
  TABVERT_FIND(cupsGetOption);
  TABVERT_FIND(cupsLastError);
  TABVERT_FIND(cupsLastErrorString);
  TABVERT_FIND(cupsServer);
  TABVERT_FIND(cupsStartDocument);
  TABVERT_FIND(cupsUser);
  TABVERT_FIND(cupsWriteRequestData);
  TABVERT_FIND(httpAssembleURIf);
  TABVERT_FIND(httpClose);
  TABVERT_FIND(httpConnect2);
  TABVERT_FIND(httpGetFd);
  TABVERT_FIND(httpSetTimeout);
  TABVERT_FIND(ippAddString);
  TABVERT_FIND(ippDelete);
  TABVERT_FIND(ippFindAttribute);
  TABVERT_FIND(ippGetInteger);
  TABVERT_FIND(ippNewRequest);
  TABVERT_FIND(ippPort);
#undef TABVERT_FIND
  return complete ? &library : nullptr;
}

}  // namespace

const CupsLibrary* LoadCupsLibrary() {
  // Looked for once: a library that was missing at the first print stays missing.
  static const CupsLibrary* const loaded = Load();
  return loaded;
}

}  // namespace tabvert::platform
