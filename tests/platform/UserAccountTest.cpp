#include "platform/UserAccount.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

namespace {

TEST(UserAccount, FullNameIsTheCommentsFirstFieldElseTheLoginName) {
    struct Case {
        const char* comment;
        const char* login;
        const char* name;
    };
    const Case cases[] = {
        {"Ann Author,Room 4,555 0100,", "ann", "Ann Author"},
        {"Ann Author", "ann", "Ann Author"},
        {"", "ann", "ann"},
        {",Room 4,,", "ann", "ann"},
        {"   ,,,", "ann", "ann"},
        {"  Ann Author  ,", "ann", "Ann Author"},
        {"& Author", "ann", "Ann Author"},
        {"&", "", ""},
        {"root", "root", "root"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.comment);
        EXPECT_EQ(platform::FullNameFromComment(c.comment, c.login), c.name);
    }
}

TEST(UserAccount, TheAccountsNameComesFromItsPasswordEntry) {
    const passwd* entry = ::getpwuid(::getuid());
    if (!entry) GTEST_SKIP() << "this account has no password entry";
    EXPECT_EQ(
        platform::AccountFullName(),
        platform::FullNameFromComment(entry->pw_gecos ? entry->pw_gecos : "", entry->pw_name));
    EXPECT_FALSE(platform::AccountFullName().empty());
}

}  // namespace
