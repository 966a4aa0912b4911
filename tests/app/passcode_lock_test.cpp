// The rule of the settings pop-up's passcode lock: when it asks, and which answer opens it.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/passcode_lock.h"

namespace {

// The lock asks only for a numeric 1. Integer 1 and double 1.0 both count, while other numbers and
// any text do not.
TEST(PasscodeLock, AsksOnlyWhenEnableIsOnAndOpensOnlyForThePasscode) {
    using values::Value;
    EXPECT_TRUE(app::passcodeLockAsks(Value{1LL}));
    EXPECT_TRUE(app::passcodeLockAsks(Value{1.0}));
    for (const Value& v :
         {Value{0LL}, Value{2LL}, Value{-1LL}, Value{std::string("1")}, Value{std::string("On")}, Value{1.5}})
        EXPECT_FALSE(app::passcodeLockAsks(v));

    // The lock opens only for a number equal to the passcode stored as a number. A missing entry
    // never opens it, even against 0, and a passcode stored as text never opens it.
    EXPECT_TRUE(app::passcodeLockOpens(Value{1234LL}, 1234));
    EXPECT_TRUE(app::passcodeLockOpens(Value{0LL}, 0));
    EXPECT_FALSE(app::passcodeLockOpens(Value{1234LL}, 1235));
    EXPECT_FALSE(app::passcodeLockOpens(Value{1234LL}, std::nullopt));
    EXPECT_FALSE(app::passcodeLockOpens(Value{0LL}, std::nullopt));
    EXPECT_FALSE(app::passcodeLockOpens(Value{std::string("1234")}, 1234));
}

}  // namespace
