// The result of an operation at the system's edge: its value or its error, and the error's words.
#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>
#include <variant>

#include "platform/result.h"

namespace tabvert::platform {
namespace {

struct Base {
  // The value is destroyed through a pointer to Base, which needs a virtual destructor.
  virtual ~Base() = default;
  virtual int Answer() const { return 1; }
};
struct Derived : Base {
  int Answer() const override { return 2; }
};

TEST(ResultTest, HoldsTheValueOrTheErrorAndSaysWhich) {
  const Result<std::string> made = std::string("KRV");
  ASSERT_TRUE(made.has_value());
  EXPECT_TRUE(static_cast<bool>(made));
  EXPECT_EQ(*made, "KRV");
  EXPECT_EQ(made->size(), 3u);
  // Asking for the wrong side throws instead of returning garbage. The type differs by kind: a
  // result with a value throws bad_variant_access, Result<void> throws bad_optional_access.
  EXPECT_THROW((void)made.error(), std::bad_variant_access);

  const Result<std::string> failed = SystemError(ENOSPC, "OUT.KRV");
  ASSERT_FALSE(failed.has_value());
  EXPECT_FALSE(static_cast<bool>(failed));
  EXPECT_EQ(failed.error().code, ENOSPC);
  EXPECT_EQ(failed.error().name, "OUT.KRV");
  EXPECT_THROW((void)failed.value(), std::bad_variant_access);
}

TEST(ResultTest, CarriesAMoveOnlyValueOfADerivedType) {
  // Two conversions happen here: the pointer to Derived becomes one to Base, and that is moved
  // into the result.
  Result<std::unique_ptr<Base>> made = std::make_unique<Derived>();
  ASSERT_TRUE(made);
  // value() on an rvalue lets the pointer be moved out; a unique_ptr could not be copied from the
  // result.
  const std::unique_ptr<Base> taken = std::move(made).value();
  EXPECT_EQ(taken->Answer(), 2);
}

TEST(ResultTest, VoidIsSuccessUnlessMadeFromAnError) {
  const Result<void> done;
  EXPECT_TRUE(done.has_value());
  EXPECT_THROW((void)done.error(), std::bad_optional_access);

  // An error that does not come from the system has code 0 and brings its own reason; the last
  // field, the name, is empty.
  const Result<void> failed = Error{0, "no printer is ready", {}};
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().reason, "no printer is ready");
}

TEST(ResultTest, DescribeGivesTheSystemsTextBehindTheName) {
  EXPECT_EQ(Describe(SystemError(ENOENT)), "No such file or directory");
  EXPECT_EQ(Describe(SystemError(EACCES, "/dev/lp0")), "/dev/lp0: Permission denied");
  EXPECT_EQ(Describe(Error{0, "the printer stopped taking the page", {}}),
            "the printer stopped taking the page");
}

// Steps that each may fail, passed up with the helpers; `reached` counts the steps taken.
Result<std::unique_ptr<int>> Made(bool fail, int& calls) {
  // Counted before the failure check, so a failing call counts too.
  ++calls;
  if (fail) return SystemError(EACCES, "IN.DBF");
  return std::make_unique<int>(40);
}

Result<void> Checked(bool fail) {
  if (fail) return Error{0, "no printer is ready", {}};
  return {};
}

// A failure returns at once, so reached tells how far the steps got. If Made fails, reached is 0
// and calls is 1; if Checked fails, both are 1.
Result<int> Steps(bool fail_made, bool fail_checked, int& calls, int& reached) {
  TABVERT_TRY(const std::unique_ptr<int> made, Made(fail_made, calls));
  ++reached;
  TABVERT_TRY_VOID(Checked(fail_checked));
  ++reached;
  TABVERT_TRY_VOID(Made(false, calls));  // a value that is not wanted
  ++reached;
  int total = *made;
  // The right side is worked out from the old total before the assignment: 40 + 2 gives 42.
  TABVERT_TRY(total, Result<int>(total + 2));  // into a variable that is already there
  return total;
}

TEST(TryTest, PassesTheFirstFailureUpAndTakesTheValuesOn) {
  struct Case {
    bool fail_made;
    bool fail_checked;
    int reached;
    int calls;
    const char* reason;  // null when the steps succeed
  };
  for (const Case& c :
       {Case{false, false, 3, 2, nullptr}, Case{true, false, 0, 1, "Permission denied"},
        Case{false, true, 1, 1, "no printer is ready"}}) {
    SCOPED_TRACE(testing::Message() << c.fail_made << c.fail_checked);
    int calls = 0;
    int reached = 0;
    const Result<int> result = Steps(c.fail_made, c.fail_checked, calls, reached);
    EXPECT_EQ(reached, c.reached);
    // Success gives two calls, one for each use of Made in Steps. A macro that repeated its
    // expression would give more.
    EXPECT_EQ(calls, c.calls);  // each expression is evaluated once
    if (c.reason == nullptr) {
      EXPECT_EQ(result, 42);
    } else {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error().reason, c.reason);
    }
  }
  int calls = 0;
  int reached = 0;
  // The error travels up whole, with its name as well as its reason.
  EXPECT_EQ(Steps(true, false, calls, reached).error().name, "IN.DBF");
}

}  // namespace
}  // namespace tabvert::platform
