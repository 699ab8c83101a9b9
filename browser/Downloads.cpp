#include "browser/Downloads.h"

#include "browser/DownloadName.h"
#include "browser/PageNotice.h"
#include "browser/WebBrowser.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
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

// The desktop's download folder (XDG user dirs), made when missing; empty
// when there is none the client may write to.
QString downloadFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return QString();
    const QFileInfo info(folder);
    return info.isDir() && info.isWritable() ? info.absoluteFilePath() : QString();
}

// Where a download waits for the player's answer: the client's own cache,
// out of the player's sight, never the download folder.
QString waitingFolder()
{
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/downloads");
    return QDir().mkpath(folder) ? folder : QString();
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
    delete m_question;
    if (g_downloads == this)
        g_downloads = nullptr;
}

void Downloads::onRequested(QWebEngineDownloadRequest* download)
{
    // The engine drops a download not accepted before this returns: one the
    // player is asked about waits, paused, where the player never looks.
    WebBrowser* browser = browserOf(download);
    const QString name = uniqueDownloadName(download->suggestedFileName(), [](const QString&) { return false; });
    if (!browser || !browser->window()->isVisible()) {
        qInfo("velmora: a download of a page not on screen was refused");
        download->cancel();
        return;
    }
    if (m_question) {
        if (m_refused++ == 0)
            qInfo(
                "velmora: a download was asked for while a download question was open; refused (further "
                "refusals are counted)");
        download->cancel();
        showPageNotice(browser, QStringLiteral("已拒绝下载“%1”：请先回答上一个下载问题。").arg(name));
        return;
    }
    const QString waiting = waitingFolder();
    if (waiting.isEmpty()) {
        download->cancel();
        showPageNotice(browser, QStringLiteral("无法下载“%1”：缓存文件夹不可写。").arg(name));
        return;
    }
    download->setDownloadDirectory(waiting);
    download->setDownloadFileName(
        QStringLiteral("%1-%2.part").arg(QCoreApplication::applicationPid()).arg(download->id()));
    download->accept();
    download->pause();
    ask(download, browser, name);
}

void Downloads::ask(QWebEngineDownloadRequest* download, QWidget* browser, const QString& name)
{
    // Modal to nothing: the window's buttons, hot keys and exit question keep
    // working while the player makes up their mind.
    auto* box = new QMessageBox(QMessageBox::Question, QStringLiteral("下载文件"),
                                QStringLiteral("页面要下载文件“%1”到下载文件夹。\n是否保存？").arg(name),
                                QMessageBox::Yes | QMessageBox::No, browser->window());
    box->setObjectName(QStringLiteral("DownloadQuestion"));
    box->setTextFormat(Qt::PlainText);
    box->setDefaultButton(QMessageBox::No);
    box->setWindowModality(Qt::NonModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    m_question = box;
    QPointer<QWebEngineDownloadRequest> request(download);
    QPointer<QWidget> window(browser);
    connect(box, &QMessageBox::finished, this, [this, box, request, window, name] {
        const bool agreed = box->clickedButton() == box->button(QMessageBox::Yes);
        m_question = nullptr;
        box->deleteLater();
        if (request)
            answered(request, window, name, agreed);
    });
    box->show();
    box->raise();
    box->activateWindow();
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
    if (download->state() != QWebEngineDownloadRequest::DownloadCompleted) {
        QFile::remove(waiting);
        showPageNotice(browser, QStringLiteral("下载“%1”失败：%2").arg(name, download->interruptReasonString()));
        return;
    }
    // The name is chosen now, against what the folder holds now.
    const QString folder = downloadFolder();
    if (folder.isEmpty()) {
        QFile::remove(waiting);
        showPageNotice(browser, QStringLiteral("无法保存“%1”：下载文件夹不存在或不可写。").arg(name));
        return;
    }
    const QDir dir(folder);
    const QString saved = dir.filePath(uniqueDownloadName(download->suggestedFileName(), [&](const QString& candidate) {
        const QString path = dir.filePath(candidate);
        return QFileInfo::exists(path) || QFileInfo(path).isSymLink();
    }));
    // A rename within one file system, else a copy; never over a file.
    if (!QFile::rename(waiting, saved)) {
        QFile::remove(waiting);
        showPageNotice(browser, QStringLiteral("无法保存“%1”到 %2").arg(name, QDir::toNativeSeparators(folder)));
        return;
    }
    showPageNotice(browser, QStringLiteral("已下载“%1”，保存在 %2").arg(name, QDir::toNativeSeparators(saved)));
}

}  // namespace velmora
