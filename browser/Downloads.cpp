/*
 * Leads every download the profile reports along one path: it is refused at once or parked,
 * paused, in the waiting folder; the player's answer cancels or resumes it; when finished it is
 * moved to the download folder. m_question is the gate, and while it holds a box further requests
 * are cancelled and counted. The window and the download can go away while the question is open,
 * so both are held through QPointer across that wait.
 */
#include "browser/Downloads.h"

#include "browser/DownloadFiles.h"
#include "browser/DownloadName.h"
#include "browser/PageNotice.h"
#include "browser/WebBrowser.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>

namespace velmora {
namespace {

Downloads* g_downloads = nullptr;

// The window's browser whose page asked; none for a page of no window.
WebBrowser* browserOf(QWebEngineDownloadRequest* download)
{
    QWebEnginePage* page = download->page();
    return page ? qobject_cast<WebBrowser*>(page->parent()) : nullptr;
}

}  // namespace

void Downloads::install(QWebEngineProfile* profile)
{
    g_downloads = new Downloads(profile);
}

int Downloads::refusedWhileAsking()
{
    return g_downloads ? g_downloads->m_refused : 0;
}

Downloads::Downloads(QWebEngineProfile* profile) : QObject(profile)
{
    connect(profile, &QWebEngineProfile::downloadRequested, this, &Downloads::onRequested);
}

Downloads::~Downloads()
{
    // The box is a child of the browser's window, not of this object, so it has to be deleted
    // here; if the window took it along already, the QPointer is null and nothing happens.
    delete m_question;
    if (g_downloads == this)
        g_downloads = nullptr;
}

void Downloads::onRequested(QWebEngineDownloadRequest* download)
{
    // The engine drops a download not accepted before this returns: one the
    // player is asked about waits, paused, where the player never looks.
    WebBrowser* browser = browserOf(download);
    // With no name counted as taken this only cleans the name for display; the free name is picked
    // when the file is saved.
    const QString name = uniqueDownloadName(download->suggestedFileName(), [](const QString&) { return false; });
    if (!browser || !browser->window()->isVisible()) {
        qInfo("velmora: a download of a page not on screen was refused");
        download->cancel();
        return;
    }
    if (m_question) {
        // Only the first refusal is logged, so a page that keeps asking cannot fill the log.
        if (m_refused++ == 0)
            qInfo(
                "velmora: a download was asked for while a download question was open; refused (further "
                "refusals are counted)");
        download->cancel();
        showPageNotice(browser, refusedWhileAskingNotice(name));
        return;
    }
    const QString waiting = waitingFolder();
    if (waiting.isEmpty()) {
        download->cancel();
        showPageNotice(browser, QStringLiteral("无法下载“%1”：缓存文件夹不可写。").arg(name));
        return;
    }
    download->setDownloadDirectory(waiting);
    // The process id keeps clients that share the cache folder apart, the download id the
    // downloads of one client: 4711-3.part.
    download->setDownloadFileName(
        QStringLiteral("%1-%2.part").arg(QCoreApplication::applicationPid()).arg(download->id()));
    // Folder and file name must be set before this call, since the engine takes no change to them
    // once a download is accepted.
    download->accept();
    download->pause();
    ask(download, browser, name);
}

void Downloads::ask(QWebEngineDownloadRequest* download, QWidget* browser, const QString& name)
{
    // Modal to nothing: the window's buttons, hot keys and exit question keep
    // working while the player makes up their mind.
    QMessageBox* box = askToDownload(browser, name);
    m_question = box;
    QPointer<QWebEngineDownloadRequest> request(download);
    QPointer<QWidget> window(browser);
    connect(box, &QMessageBox::finished, this, [this, box, request, window, name] {
        const bool agreed = box->clickedButton() == box->button(QMessageBox::Yes);
        // The gate opens before the answer is handled, so a new download can be asked about from
        // here on. The box is still emitting its signal, hence deleteLater() and not delete.
        m_question = nullptr;
        box->deleteLater();
        if (request)
            answered(request, window, name, agreed);
    });
}

void Downloads::answered(QWebEngineDownloadRequest* download, QWidget* browser, const QString& name, bool agreed)
{
    if (!agreed) {
        download->cancel();
        return;
    }
    if (downloadFolder().isEmpty()) {
        download->cancel();
        showPageNotice(browser, QStringLiteral("无法下载“%1”：下载文件夹不存在或不可写。").arg(name));
        return;
    }
    QPointer<QWidget> window(browser);
    connect(download, &QWebEngineDownloadRequest::isFinishedChanged, this,
            [this, download, window, name] { finished(download, window, name); });
    // A small file may be complete before the pause takes hold. Its change signal has then already
    // passed, so the result is handled directly.
    if (download->isFinished())
        finished(download, window, name);
    else
        download->resume();
}

void Downloads::finished(QWebEngineDownloadRequest* download, QWidget* browser, const QString& name)
{
    if (!download->isFinished())
        return;
    const QString waiting = QDir(download->downloadDirectory()).filePath(download->downloadFileName());
    // A download that was cancelled or interrupted may leave a partial file, which is removed
    // before the reason is shown.
    if (download->state() != QWebEngineDownloadRequest::DownloadCompleted) {
        QFile::remove(waiting);
        showPageNotice(browser, QStringLiteral("下载“%1”失败：%2").arg(name, download->interruptReasonString()));
        return;
    }
    saveDownload(browser, waiting, download->suggestedFileName(), name);
}

}  // namespace velmora
