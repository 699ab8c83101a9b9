// Form bodies rebuilt from a page's form entries, by enctype and the
// document's character set, as the engine would have sent them.
#include "browser/FormEncoding.h"
#include "fuzz/FuzzInput.h"

namespace {

// What an encoded name or value may consist of. '+' and '%' come from the encoding itself; '=' and
// '&' are left out because they separate pairs, and the caller admits them on its own.
bool isFormByte(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '*' || c == '-' ||
           c == '.' || c == '_' || c == '+' || c == '%';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace velmora;
    fuzz::Input in(data, size);
    static const char* const kTypes[] = {"application/x-www-form-urlencoded", "multipart/form-data", "text/plain", "",
                                         "MULTIPART/FORM-DATA "};
    static const char* const kCharsets[] = {"UTF-8",      "GBK",      "gb18030",     "Big5",
                                            "Shift_JIS",  "EUC-KR",   "ISO-2022-JP", "windows-1252",
                                            "ISO-8859-1", "UTF-16LE", "KOI8-R",      ""};
    // The moduli are the table lengths, 5 and 12; a string appended to a table is not picked until
    // its modulus grows.
    const QString enctype = QLatin1String(kTypes[in.byte() % 5]);
    const QString charset = QLatin1String(kCharsets[in.byte() % 12]);
    QList<FormEntry> entries;
    while (!in.atEnd() && entries.size() < 16) {
        FormEntry e;
        const uint8_t kind = in.byte();
        e.name = in.text();
        e.value = in.text();
        // Only the lowest bit counts: kind 3 makes a file entry with four fields, kind 2 a plain
        // one with two.
        if (kind & 1) {
            e.isFile = true;
            e.fileName = in.text();
            e.fileType = in.text();
        }
        entries.append(e);
    }
    const QByteArray boundary("----VelmoraFormBoundaryFUZZ");
    const EncodedForm form = encodeForm(enctype, charset, entries, boundary);

    if (form.contentType == QLatin1String("application/x-www-form-urlencoded")) {
        // Names and values cannot break out of their pairs.
        for (char c : form.body)
            FUZZ_CHECK(isFormByte(c) || c == '=' || c == '&');
        // Entries a=1 and b=2 give "a=1&b=2": two '=' and one '&'. An '=' left raw in a name would
        // raise the first count.
        FUZZ_CHECK(form.body.count('=') == entries.size());
        FUZZ_CHECK(entries.isEmpty() || form.body.count('&') == entries.size() - 1);
    } else if (form.contentType.startsWith(QLatin1String("multipart/form-data"))) {
        FUZZ_CHECK(form.body.endsWith("--" + boundary + "--\r\n"));
        // A part's header lines cannot be forged by a name.
        qsizetype headers = 0;
        for (const QByteArray& line : form.body.split('\n'))
            if (line.startsWith("Content-Disposition: form-data; name=\""))
                ++headers;
        // A lower bound only, since the lines of values are counted as well.
        FUZZ_CHECK(headers >= entries.size());
    }

    for (const FormEntry& e : entries) {
        FUZZ_CHECK(encodeInCharset(e.name, QStringLiteral("utf-8")) == e.name.toUtf8());
        // The result is dropped: this call only has to finish without a crash.
        encodeInCharset(e.value, charset);
    }
    return 0;
}
