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
  EXPECT_THROW((void)made.error(), std::bad_variant_access);

  const Result<std::string> failed = SystemError(ENOSPC, "OUT.KRV");
  ASSERT_FALSE(failed.has_value());
  EXPECT_FALSE(static_cast<bool>(failed));
  EXPECT_EQ(failed.error().code, ENOSPC);
  EXPECT_EQ(failed.error().name, "OUT.KRV");
  EXPECT_THROW((void)failed.value(), std::bad_variant_access);
}

TEST(ResultTest, CarriesAMoveOnlyValueOfADerivedType) {
  Result<std::unique_ptr<Base>> made = std::make_unique<Derived>();
  ASSERT_TRUE(made);
  const std::unique_ptr<Base> taken = std::move(made).value();
  EXPECT_EQ(taken->Answer(), 2);
}

TEST(ResultTest, VoidIsSuccessUnlessMadeFromAnError) {
  const Result<void> done;
  EXPECT_TRUE(done.has_value());
  EXPECT_THROW((void)done.error(), std::bad_optional_access);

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

}  // namespace
}  // namespace tabvert::platform
