// The navigation bridge's messages: their text comes from the page's script
// world, which a hostile page can shape, and a POST's entries are encoded
// into the body the game server receives.
#include "browser/BridgeMessage.h"
#include "browser/FormEncoding.h"
#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace velmora;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const BridgeMessage m = parseBridgeMessage(text);
    if (m.method == QLatin1String("POST")) {
        const QByteArray boundary("----VelmoraFormBoundaryFUZZ");
        const EncodedForm form = encodeForm(m.enctype, m.charset, m.entries, boundary);
        FUZZ_CHECK(!form.contentType.isEmpty());
        if (form.contentType.startsWith(QLatin1String("multipart/")))
            FUZZ_CHECK(form.body.endsWith("--" + boundary + "--\r\n"));
    }
    return 0;
}
