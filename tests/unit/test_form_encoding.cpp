// Rebuilding a form's POST body from its entries, as the engine would send it.
#include "browser/FormEncoding.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

QList<FormEntry> entries(std::initializer_list<std::pair<const char*, const char*>> list)
{
    QList<FormEntry> result;
    for (const auto& [name, value] : list) {
        FormEntry entry;
        entry.name = QString::fromUtf8(name);
        entry.value = QString::fromUtf8(value);
        result.append(entry);
    }
    return result;
}

TEST(FormEncoding, UrlEncodedByCharset)
{
    struct Case {
        const char* charset;
        const char* body;
    } cases[] = {
        {"UTF-8", "user=%E7%8E%A9%E5%AE%B6&t=a+b%26c%3Dd%2B%7E"},
        {"GBK", "user=%CD%E6%BC%D2&t=a+b%26c%3Dd%2B%7E"},
        {"gb2312", "user=%CD%E6%BC%D2&t=a+b%26c%3Dd%2B%7E"},
        // Characters the charset lacks become character references.
        {"ISO-8859-1", "user=%26%2329609%3B%26%2323478%3B&t=a+b%26c%3Dd%2B%7E"},
    };
    for (const Case& c : cases) {
        const EncodedForm form = encodeForm("application/x-www-form-urlencoded", c.charset,
                                            entries({{"user", "玩家"}, {"t", "a b&c=d+~"}}), {});
        EXPECT_EQ(form.body, QByteArray(c.body)) << c.charset;
        EXPECT_EQ(form.contentType, "application/x-www-form-urlencoded");
    }
}

TEST(FormEncoding, UnknownEnctypeFallsBackToUrlEncoded)
{
    const EncodedForm form = encodeForm("bogus", "utf-8", entries({{"a", "1"}}), {});
    EXPECT_EQ(form.body, "a=1");
    EXPECT_EQ(form.contentType, "application/x-www-form-urlencoded");
}

TEST(FormEncoding, MultipartAndPlainText)
{
    QList<FormEntry> list = entries({{"user", "玩家"}, {"na\"me", "x"}});
    FormEntry file;
    file.name = "f";
    file.isFile = true;
    file.fileName = "a.txt";
    file.fileType = "text/plain";
    list.append(file);
    const EncodedForm multipart = encodeForm("multipart/form-data", "utf-8", list, "BOUND");
    EXPECT_EQ(multipart.contentType, "multipart/form-data; boundary=BOUND");
    EXPECT_EQ(multipart.body, QByteArray("--BOUND\r\nContent-Disposition: form-data; name=\"user\"\r\n\r\n"
                                         "\xE7\x8E\xA9\xE5\xAE\xB6\r\n"
                                         "--BOUND\r\nContent-Disposition: form-data; name=\"na%22me\"\r\n\r\nx\r\n"
                                         "--BOUND\r\nContent-Disposition: form-data; name=\"f\"; filename=\"a.txt\"\r\n"
                                         "Content-Type: text/plain\r\n\r\n\r\n"
                                         "--BOUND--\r\n"));
    const EncodedForm plain = encodeForm("text/plain", "utf-8", entries({{"a", "1 2"}, {"b", "x"}}), {});
    EXPECT_EQ(plain.body, "a=1 2\r\nb=x\r\n");
    EXPECT_EQ(plain.contentType, "text/plain");
}

}  // namespace
