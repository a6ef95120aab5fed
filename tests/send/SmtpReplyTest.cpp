#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "send/SmtpReply.h"

namespace {

using send::SmtpReply;
using send::SmtpReplyReader;

std::vector<SmtpReply> ReadAll(const std::string& bytes, size_t piece) {
    SmtpReplyReader reader;
    std::vector<SmtpReply> replies;
    for (size_t at = 0; at < bytes.size(); at += piece) {
        reader.Feed(std::string_view(bytes).substr(at, piece));
        while (reader.HasReply()) replies.push_back(reader.TakeReply());
    }
    return replies;
}

TEST(SmtpReplyReader, RepliesOfSeveralLinesArriveWholeHoweverTheBytesAreCut) {
    const std::string bytes =
        "220-mail.example ESMTP\r\n220 ready\r\n"
        "250-mail.example\r\n250-STARTTLS\r\n250 AUTH PLAIN LOGIN\r\n"
        "354 go ahead\n"
        "garbage without a number\r\n"
        "421\r\n";
    for (const size_t piece : {size_t{1}, size_t{2}, size_t{7}, bytes.size()}) {
        SCOPED_TRACE(piece);
        const std::vector<SmtpReply> replies = ReadAll(bytes, piece);
        ASSERT_EQ(replies.size(), 5u);
        EXPECT_EQ(replies[0].code, 220);
        EXPECT_EQ(replies[0].lines, (std::vector<std::string>{"mail.example ESMTP", "ready"}));
        EXPECT_EQ(replies[1].code, 250);
        EXPECT_EQ(replies[1].lines,
                  (std::vector<std::string>{"mail.example", "STARTTLS", "AUTH PLAIN LOGIN"}));
        EXPECT_EQ(replies[2].code, 354);  // a bare line feed ends a line too
        EXPECT_EQ(replies[2].lines, (std::vector<std::string>{"go ahead"}));
        EXPECT_EQ(replies[3].code, 0);
        EXPECT_EQ(replies[4].code, 421);
        EXPECT_EQ(replies[4].lines, (std::vector<std::string>{""}));
    }
}

TEST(SmtpReplyReader, AnEndlessLineOrReplyIsKeptWithinBounds) {
    SmtpReplyReader reader;
    reader.Feed("250 " + std::string(100000, 'x') + "\r\n");
    ASSERT_TRUE(reader.HasReply());
    const SmtpReply longLine = reader.TakeReply();
    EXPECT_EQ(longLine.code, 250);
    EXPECT_EQ(longLine.lines.at(0).size(), SmtpReplyReader::kMaxLineLength - 4);

    std::string many;
    for (int i = 0; i < 5000; ++i) many += "250-more\r\n";
    reader.Feed(many + "250 end\r\n");
    ASSERT_TRUE(reader.HasReply());
    const SmtpReply manyLines = reader.TakeReply();
    EXPECT_EQ(manyLines.code, 250);
    EXPECT_EQ(manyLines.lines.size(), SmtpReplyReader::kMaxLines);
    EXPECT_FALSE(reader.HasReply());
    EXPECT_FALSE(reader.HasPartialInput());
}

TEST(SmtpReplyReader, PartialInputIsToldApart) {
    SmtpReplyReader reader;
    reader.Feed("220 ready\r\n250");
    EXPECT_TRUE(reader.HasReply());
    EXPECT_TRUE(reader.HasPartialInput());
    (void)reader.TakeReply();
    reader.Feed("-x\r\n");
    EXPECT_FALSE(reader.HasReply());
    EXPECT_TRUE(reader.HasPartialInput());  // the first line of a reply still open
}

}  // namespace
