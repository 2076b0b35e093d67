// Results in tests: the object a result holds, or a failure of the test that gives the reason.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "platform/result.h"

namespace tabvert::testing {

// The object, or null after failing the test with the error; the caller asserts on the null.
template <typename T>
std::unique_ptr<T> Opened(platform::Result<std::unique_ptr<T>> result) {
  if (!result) {
    ADD_FAILURE() << platform::Describe(result.error());
    return nullptr;
  }
  return std::move(result).value();
}

// What a failed result's error says, behind its name; "(no error)" for a result that holds
// its value.
template <typename T>
std::string ErrorText(const platform::Result<T>& result) {
  return result ? std::string("(no error)") : platform::Describe(result.error());
}

}  // namespace tabvert::testing
