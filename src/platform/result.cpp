#include "platform/result.h"

#include <cstring>

namespace tabvert::platform {

Error SystemError(int code, std::string name) {
  return Error{code, std::strerror(code), std::move(name)};
}

Error FileShortened(std::string name) {
  return Error{0, {}, std::move(name), Error::Kind::kFileShortened};
}

std::string Describe(const Error& error) {
  if (error.name.empty()) return error.reason;
  return error.name + ": " + error.reason;
}

}  // namespace tabvert::platform
