// Downloads on WebKitGTK: the engine asks where each file goes once its answer
// has come; it waits (the engine holds the transfer) until the player answers.
#include "browser/Downloads.h"

#include "browser/DownloadFiles.h"
#include "browser/DownloadName.h"
#include "browser/PageNotice.h"
#include "browser/webkitgtk/WebKitContext.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

#include <webkit2/webkit2.h>

namespace velmora {
namespace {

// Takes each download of a web context from the engine's first signal to a saved file or a
// refusal. When a download starts, it gets a Transfer, which is the data of three signal handlers:
// the destination request, failure and the end. The destination request either cancels at once or
// opens a question and returns with no destination set. A yes points the engine at a temporary
// file, and the end signal hands that file on to be saved and frees the Transfer. One question is
// open at a time, so a download arriving meanwhile is refused and counted.
Downloads* g_downloads = nullptr;

}  // namespace

// One file on its way: it lives as long as the engine's download does.
struct Downloads::Transfer {
    Downloads* owner = nullptr;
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

    static gboolean decideDestination(WebKitDownload*, gchar* suggested, Transfer* self)
    {
        return self->owner->decide(self, QString::fromUtf8(suggested ? suggested : ""));
    }
    // The engine emits "failed" before "finished", so this only records the failure and drops the
    // partial file; finished() frees the Transfer.
    static void failedWith(WebKitDownload*, GError* error, Transfer* self)
    {
        self->failed = true;
        // Error codes are unique only within their domain, so both are compared.
        const bool cancelled =
            error && error->domain == WEBKIT_DOWNLOAD_ERROR && error->code == WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER;
        if (!self->waiting.isEmpty())
            QFile::remove(self->waiting);
        if (!cancelled && self->asked && self->browser)
            showPageNotice(self->browser,
                           QStringLiteral("下载“%1”失败：%2").arg(self->name,
                                                                   QString::fromUtf8(error ? error->message : "")));
    }
    static void finished(WebKitDownload* download, Transfer* self)
    {
        // An empty path means no destination was ever set, so there is nothing to save.
        if (!self->failed && !self->waiting.isEmpty())
            saveDownload(self->browser, self->waiting, self->suggested, self->name);
        // Disconnecting comes before the delete because the handlers carry this pointer, and
        // decide() takes a missing handler to mean the Transfer is gone.
        g_signal_handlers_disconnect_by_data(download, self);
        g_object_unref(download);
        delete self;
    }
};

// Each call connects the signal again, so call it once per context; all contexts share one
// Downloads.
void Downloads::install(WebKitWebContext* context)
{
    if (!g_downloads)
        g_downloads = new Downloads;
    g_signal_connect(context, "download-started", G_CALLBACK(Downloads::started), g_downloads);
}

int Downloads::refusedWhileAsking()
{
    return g_downloads ? g_downloads->m_refused : 0;
}

Downloads::~Downloads()
{
    delete m_question;
    if (g_downloads == this)
        g_downloads = nullptr;
}

void Downloads::started(WebKitWebContext*, WebKitDownload* download, Downloads* self)
{
    auto* transfer = new Transfer;
    transfer->owner = self;
    // This reference is held until finished() releases it.
    transfer->download = WEBKIT_DOWNLOAD(g_object_ref(download));
    if (WebKitWebView* view = webkit_download_get_web_view(download))
        transfer->browser = browserOfView(view);
    webkit_download_set_allow_overwrite(download, FALSE);
    g_signal_connect(download, "decide-destination", G_CALLBACK(Transfer::decideDestination), transfer);
    g_signal_connect(download, "failed", G_CALLBACK(Transfer::failedWith), transfer);
    g_signal_connect(download, "finished", G_CALLBACK(Transfer::finished), transfer);
}

bool Downloads::decide(Transfer* transfer, const QString& suggested)
{
    transfer->suggested = suggested;
    transfer->name = uniqueDownloadName(suggested, [](const QString&) { return false; });
    QWidget* browser = transfer->browser;
    // A download that belongs to no view has a null browser and is refused here too.
    if (!browser || !browser->window()->isVisible()) {
        qInfo("velmora: a download of a page not on screen was refused");
        webkit_download_cancel(transfer->download);
        return true;
    }
    if (m_question) {
        if (m_refused++ == 0)
            qInfo(
                "velmora: a download was asked for while a download question was open; refused (further "
                "refusals are counted)");
        webkit_download_cancel(transfer->download);
        showPageNotice(browser, refusedWhileAskingNotice(transfer->name));
        return true;
    }
    // The destination is set once the player has answered: until then the
    // engine holds the file back.
    transfer->asked = true;
    QMessageBox* box = askToDownload(browser, transfer->name);
    m_question = box;
    // The callback needs its own reference: finished() may drop the Transfer's while the question
    // is still open.
    WebKitDownload* download = WEBKIT_DOWNLOAD(g_object_ref(transfer->download));
    connect(box, &QMessageBox::finished, this, [this, box, transfer, download] {
        const bool agreed = box->clickedButton() == box->button(QMessageBox::Yes);
        m_question = nullptr;
        // The box is still emitting its signal here, so it cannot be deleted directly.
        box->deleteLater();
        // The transfer is gone when the engine ended the download meanwhile.
        if (g_signal_handler_find(download, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, transfer))
            answered(transfer, agreed);
        g_object_unref(download);
    });
    return true;
}

void Downloads::answered(Transfer* transfer, bool agreed)
{
    if (!agreed) {
        webkit_download_cancel(transfer->download);
        return;
    }
    if (downloadFolder().isEmpty()) {
        webkit_download_cancel(transfer->download);
        if (transfer->browser)
            showPageNotice(transfer->browser,
                           QStringLiteral("无法下载“%1”：下载文件夹不存在或不可写。").arg(transfer->name));
        return;
    }
    const QString waiting = waitingFolder();
    if (waiting.isEmpty()) {
        webkit_download_cancel(transfer->download);
        if (transfer->browser)
            showPageNotice(transfer->browser, QStringLiteral("无法下载“%1”：缓存文件夹不可写。").arg(transfer->name));
        return;
    }
    static int count = 0;
    // In process 4321 the first accepted download gets "4321-1.part" and the next "4321-2.part",
    // so running clients do not collide.
    transfer->waiting =
        QDir(waiting).filePath(QStringLiteral("%1-%2.part").arg(QCoreApplication::applicationPid()).arg(++count));
    // A leftover from an earlier process with the same id would make the engine fail, as
    // overwriting is off.
    QFile::remove(transfer->waiting);
    char* uri = g_filename_to_uri(QFile::encodeName(transfer->waiting).constData(), nullptr, nullptr);
    webkit_download_set_destination(transfer->download, uri);
    g_free(uri);
}

}  // namespace velmora
