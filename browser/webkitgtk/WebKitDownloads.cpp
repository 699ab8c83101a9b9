// Downloads on WebKitGTK: the engine asks where each file goes once its answer
// has come; it waits (the engine holds the transfer) until the player answers.
#include "browser/webkitgtk/WebKitDownloads.h"

#include "browser/DownloadFiles.h"
#include "browser/DownloadName.h"
#include "browser/Downloads.h"
#include "browser/PageNotice.h"
#include "browser/webkitgtk/WebKitContext.h"
#include "browser/webkitgtk/WebKitValues.h"

#include <QFile>
#include <QPointer>
#include <QWidget>

#include <webkit2/webkit2.h>

namespace velmora {
namespace {

// One file on its way: it lives as long as the engine's download does.
struct Transfer {
    WebKitDownload* download = nullptr;
    // Becomes null if the widget is destroyed during the transfer, so it is tested before each
    // notice.
    QPointer<QWidget> browser;
    QString suggested;
    QString name;
    QString waiting;  // where it is written until it is saved
    bool failed = false;
    // Set just before the question opens; a download refused without one fails without a failure
    // notice.
    bool asked = false;
};

void answered(Transfer* transfer, const QString& waiting)
{
    if (waiting.isEmpty()) {
        webkit_download_cancel(transfer->download);
        return;
    }
    transfer->waiting = waiting;
    char* uri = g_filename_to_uri(QFile::encodeName(waiting).constData(), nullptr, nullptr);
    webkit_download_set_destination(transfer->download, uri);
    g_free(uri);
}

gboolean decideDestination(WebKitDownload*, gchar* suggested, Transfer* transfer)
{
    transfer->suggested = fromUtf8(suggested);
    transfer->name = uniqueDownloadName(transfer->suggested, [](const QString&) { return false; });
    // The destination is set once the player has answered: until then the
    // engine holds the file back.
    WebKitDownload* download = WEBKIT_DOWNLOAD(g_object_ref(transfer->download));
    const bool asked = Downloads::ask(transfer->browser, transfer->name, [transfer, download](const QString& waiting) {
        // The transfer is gone when the engine ended the download meanwhile.
        if (g_signal_handler_find(download, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, transfer))
            answered(transfer, waiting);
        g_object_unref(download);
    });
    if (!asked) {
        g_object_unref(download);
        webkit_download_cancel(transfer->download);
    }
    transfer->asked = asked;
    return TRUE;
}

void failedWith(WebKitDownload*, GError* error, Transfer* transfer)
{
    transfer->failed = true;
    const bool cancelled =
        error && error->domain == WEBKIT_DOWNLOAD_ERROR && error->code == WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER;
    if (!transfer->waiting.isEmpty())
        QFile::remove(transfer->waiting);
    if (!cancelled && transfer->asked && transfer->browser)
        showPageNotice(transfer->browser,
                       QStringLiteral("下载“%1”失败：%2").arg(transfer->name, fromUtf8(error ? error->message : "")));
}

void finished(WebKitDownload* download, Transfer* transfer)
{
    if (!transfer->failed && !transfer->waiting.isEmpty())
        saveDownload(transfer->browser, transfer->waiting, transfer->suggested, transfer->name);
    g_signal_handlers_disconnect_by_data(download, transfer);
    g_object_unref(download);
    delete transfer;
}

void started(WebKitWebContext*, WebKitDownload* download, gpointer)
{
    auto* transfer = new Transfer;
    transfer->download = WEBKIT_DOWNLOAD(g_object_ref(download));
    if (WebKitWebView* view = webkit_download_get_web_view(download))
        transfer->browser = browserOfView(view);
    webkit_download_set_allow_overwrite(download, FALSE);
    g_signal_connect(download, "decide-destination", G_CALLBACK(decideDestination), transfer);
    g_signal_connect(download, "failed", G_CALLBACK(failedWith), transfer);
    g_signal_connect(download, "finished", G_CALLBACK(finished), transfer);
}

}  // namespace

void installDownloads(WebKitWebContext* context)
{
    g_signal_connect(context, "download-started", G_CALLBACK(started), nullptr);
}

}  // namespace velmora
