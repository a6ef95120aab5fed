#include "platform/FtpAddress.h"

#include <gtest/gtest.h>

#include <optional>

// Recipients' server fields and directories turned into the addresses the FTP link uses.
namespace {

TEST(FtpAddress, ServerFieldsAndTheirAddresses) {
    struct Case {
        const char* field;
        const char* url;  // nullptr: not a server
        platform::FtpSecurity security = platform::FtpSecurity::kPlain;
    };
    const Case cases[] = {
        {"ftp.example.com", "ftp://ftp.example.com:21/"},
        {" ftp.example.com:2121 ", "ftp://ftp.example.com:2121/"},
        {"FTP://ftp.example.com/", "ftp://ftp.example.com:21/"},
        {"ftps://files.example.com:990", "ftp://files.example.com:990/",
         platform::FtpSecurity::kExplicitTls},
        {"[::1]:2121", "ftp://[::1]:2121/"},
        {"fe80::1", "ftp://[fe80::1]:21/"},
        {"10.0.0.5", "ftp://10.0.0.5:21/"},
        {"", nullptr},
        {"host:", nullptr},
        {"host:0", nullptr},
        {"host:65536", nullptr},
        {"host:21x", nullptr},
        {"user@host", nullptr},
        {"host/incoming", nullptr},
        {"http://host", nullptr},
        {"host name", nullptr},
        {"[::1", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        const std::optional<platform::FtpAddress> address = platform::ParseFtpAddress(c.field);
        ASSERT_EQ(address.has_value(), c.url != nullptr);
        if (!address) continue;
        EXPECT_EQ(address->RootUrl(), c.url);
        EXPECT_EQ(address->security, c.security);
    }
}

TEST(FtpAddress, DirectoriesBecomeOnePathEscaped) {
    EXPECT_EQ(platform::FtpDirectoryPath(""), "");
    EXPECT_EQ(platform::FtpDirectoryPath("in/box/"), "in/box/");
    EXPECT_EQ(platform::FtpDirectoryPath("/srv/in box"), "%2Fsrv/in%20box/");
    EXPECT_EQ(platform::FtpDirectoryPath("/"), "%2F/");
    EXPECT_EQ(platform::FtpDirectoryPath("50%?#"), "50%25%3F%23/");
    EXPECT_EQ(platform::FtpDirectoryPath("in\r\nDELE x"), std::nullopt);
}

}  // namespace
