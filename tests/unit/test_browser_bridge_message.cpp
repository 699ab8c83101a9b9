// Reading what the navigation bridge script sends: remote pages shape it, so
// nothing in it may be trusted to be there or of the right type.
#include "browser/BridgeMessage.h"

#include <gtest/gtest.h>

using namespace velmora;

// An entry's length decides its kind: two items are a name and a value, while a third makes it a
// file, with the file name third and the type fourth. So ["user","玩家"] is a plain field and
// ["f","","a.txt","text/plain"] a file.
TEST(BridgeMessage, ANavigationWithItsForm)
{
    const BridgeMessage m = parseBridgeMessage(
        QString::fromUtf8(R"({"k":"nav","url":"http://h/go?x=1","top":false,"sameDoc":false,"method":"POST",)"
                          R"("enctype":"multipart/form-data","charset":"GBK","target":"_self",)"
                          R"("entries":[["user","玩家"],["f","","a.txt","text/plain"],["g","","b.bin"]]})"));
    EXPECT_EQ(m.kind, "nav");
    EXPECT_EQ(m.url, "http://h/go?x=1");
    EXPECT_FALSE(m.top);
    EXPECT_FALSE(m.sameDocument);
    EXPECT_EQ(m.method, "POST");
    EXPECT_EQ(m.enctype, "multipart/form-data");
    EXPECT_EQ(m.charset, "GBK");
    EXPECT_EQ(m.target, "_self");
    // Stops the test on a wrong count, since the indexing below would otherwise run past the end
    // of the list.
    ASSERT_EQ(m.entries.size(), 3);
    EXPECT_EQ(m.entries[0].name, QString::fromUtf8("user"));
    EXPECT_EQ(m.entries[0].value, QString::fromUtf8("玩家"));
    EXPECT_FALSE(m.entries[0].isFile);
    EXPECT_TRUE(m.entries[1].isFile);
    EXPECT_EQ(m.entries[1].fileName, "a.txt");
    EXPECT_EQ(m.entries[1].fileType, "text/plain");
    // A file entry without its type.
    EXPECT_TRUE(m.entries[2].isFile);
    EXPECT_EQ(m.entries[2].fileName, "b.bin");
    EXPECT_EQ(m.entries[2].fileType, "");
}

TEST(BridgeMessage, ADocumentAndASameDocumentNavigation)
{
    const BridgeMessage doc = parseBridgeMessage(R"({"k":"doc","url":"about:blank","top":true})");
    EXPECT_EQ(doc.kind, "doc");
    EXPECT_EQ(doc.url, "about:blank");
    EXPECT_TRUE(doc.top);
    EXPECT_TRUE(doc.entries.isEmpty());
    // "top" and "method" are left out here: a message need not carry every field for the others to
    // be read.
    EXPECT_TRUE(parseBridgeMessage(R"({"k":"nav","url":"http://h/#a","sameDoc":true})").sameDocument);
}

TEST(BridgeMessage, MissingOrMistypedFieldsReadAsEmpty)
{
    // One text for each way to fail: empty, not JSON, a list at the root, every field of the wrong
    // type, and an object cut off before its end. The last has a good "k" and "url", yet neither
    // may come through: a broken text yields nothing, not the part before the break.
    const char* const texts[] = {
        "",
        "not json",
        R"(["nav","http://h/"])",
        R"({"k":1,"url":["http://h/"],"top":"yes","sameDoc":1,"method":null,"enctype":{},"charset":2,"target":[]})",
        R"({"k":"nav","url":"http://h/",)",
    };
    for (const char* text : texts) {
        const BridgeMessage m = parseBridgeMessage(QString::fromUtf8(text));
        EXPECT_EQ(m.kind, "") << text;
        EXPECT_EQ(m.url, "") << text;
        EXPECT_FALSE(m.top) << text;
        EXPECT_FALSE(m.sameDocument) << text;
        EXPECT_EQ(m.method, "") << text;
        EXPECT_EQ(m.enctype, "") << text;
        EXPECT_EQ(m.charset, "") << text;
        EXPECT_EQ(m.target, "") << text;
        EXPECT_TRUE(m.entries.isEmpty()) << text;
    }

    // Entries that are not lists of strings give empty names and values.
    const BridgeMessage odd = parseBridgeMessage(R"({"k":"nav","entries":"a=1"})");
    EXPECT_TRUE(odd.entries.isEmpty());
    // Odd entries keep their place instead of being dropped: four go in and four come out, so
    // index 3 is still ["a"], which has a name but no value.
    const BridgeMessage mixed = parseBridgeMessage(R"({"k":"nav","entries":[[1,2],"x",[],["a"]]})");
    ASSERT_EQ(mixed.entries.size(), 4);
    for (const FormEntry& e : mixed.entries) {
        EXPECT_EQ(e.value, "");
        EXPECT_FALSE(e.isFile);
    }
    EXPECT_EQ(mixed.entries[0].name, "");
    EXPECT_EQ(mixed.entries[3].name, "a");
}

TEST(BridgeMessage, OnlyAPromptThatOpensWithTheTokenLineIsTheBridges)
{
    const QString token = QStringLiteral("0123abcd");
    struct Case {
        const char* prompt;
        // Tells an empty message from none: the token and its newline alone give "", while the
        // token without a newline gives nullopt.
        std::optional<const char*> message;
    } cases[] = {
        {"0123abcd\n{\"k\":\"doc\"}", "{\"k\":\"doc\"}"},
        {"0123abcd\n", ""},
        {"0123abcd\nline\nline", "line\nline"},
        {"0123abcd", std::nullopt},
        {"0123abcd {\"k\":\"doc\"}", std::nullopt},
        {"0123abcde\n{}", std::nullopt},
        {"0123ABCD\n{}", std::nullopt},
        {"x0123abcd\n{}", std::nullopt},
        {"0123abc\n{}", std::nullopt},
        {"Your name?", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<QString> message = bridgePromptMessage(QString::fromUtf8(c.prompt), token);
        // Both sides must agree before either is dereferenced; past this line, a message that is
        // present means the expected one is too.
        ASSERT_EQ(message.has_value(), c.message.has_value()) << c.prompt;
        if (message) {
            EXPECT_EQ(*message, QString::fromUtf8(*c.message)) << c.prompt;
        }
    }
}
