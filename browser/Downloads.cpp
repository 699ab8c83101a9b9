#include "browser/Downloads.h"

#include "browser/DownloadName.h"
#include "browser/PageNotice.h"
#include "browser/WebBrowser.h"

#include <QDir>
#include <QEventLoop>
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
    // A question still on the stack returns unanswered once control is back there.
    if (m_loop)
        m_loop->exit();
    delete m_question;
    if (g_downloads == this)
        g_downloads = nullptr;
}

void Downloads::onRequested(QWebEngineDownloadRequest* download)
{
    // Not accepted before this returns, a download is dropped by the engine.
    QPointer<QWebEngineDownloadRequest> request(download);
    QPointer<WebBrowser> browser = browserOf(download);
    const QString name = uniqueDownloadName(download->suggestedFileName(), [](const QString&) { return false; });
    if (!browser || !browser->window()->isVisible()) {
        qInfo("velmora: a download of a page not on screen was refused");
        download->cancel();
        return;
    }
    if (m_loop) {
        if (m_refused++ == 0)
            qInfo(
                "velmora: a download was asked for while a download question was open; refused (further "
                "refusals are counted)");
        download->cancel();
        showPageNotice(browser, QStringLiteral("已拒绝下载“%1”：请先回答上一个下载问题。").arg(name));
        return;
    }
    QPointer<Downloads> self(this);
    const bool agreed = ask(browser, name);
    if (!self || !request)
        return;
    if (!agreed || !browser) {
        request->cancel();
        return;
    }
    const QString folder = downloadFolder();
    if (folder.isEmpty()) {
        request->cancel();
        showPageNotice(browser, QStringLiteral("无法下载“%1”：下载文件夹不存在或不可写。").arg(name));
        return;
    }
    const QDir dir(folder);
    const QString saved = uniqueDownloadName(download->suggestedFileName(), [&](const QString& candidate) {
        const QString path = dir.filePath(candidate);
        return m_reserved.contains(path) || QFileInfo::exists(path) || QFileInfo(path).isSymLink();
    });
    request->setDownloadDirectory(folder);
    request->setDownloadFileName(saved);
    follow(request, browser, dir.filePath(saved));
    request->accept();
}

bool Downloads::ask(QWidget* browser, const QString& name)
{
    // The engine wants the decision before this returns, so the question has
    // a loop of its own; it is modal to nothing, so the window's buttons, hot
    // keys and exit question keep working meanwhile.
    QPointer<QMessageBox> box =
        new QMessageBox(QMessageBox::Question, QStringLiteral("下载文件"),
                        QStringLiteral("页面要下载文件“%1”到下载文件夹。\n是否保存？").arg(name),
                        QMessageBox::Yes | QMessageBox::No, browser->window());
    box->setObjectName(QStringLiteral("DownloadQuestion"));
    box->setTextFormat(Qt::PlainText);
    box->setDefaultButton(QMessageBox::No);
    box->setWindowModality(Qt::NonModal);
    QEventLoop loop;
    connect(box, &QMessageBox::finished, &loop, &QEventLoop::quit);
    connect(box, &QObject::destroyed, &loop, &QEventLoop::quit);
    m_loop = &loop;
    m_question = box;
    box->show();
    box->raise();
    box->activateWindow();
    QPointer<Downloads> self(this);
    loop.exec();
    if (!self)
        return false;
    m_loop = nullptr;
    if (!box)
        return false;
    const bool agreed = box->clickedButton() == box->button(QMessageBox::Yes);
    box->deleteLater();
    return agreed;
}

void Downloads::follow(QWebEngineDownloadRequest* download, QWidget* browser, const QString& path)
{
    m_reserved.insert(path);
    QPointer<QWidget> window(browser);
    connect(download, &QWebEngineDownloadRequest::isFinishedChanged, this, [this, download, window, path] {
        if (!download->isFinished())
            return;
        m_reserved.remove(path);
        const QString name = QFileInfo(path).fileName();
        if (download->state() == QWebEngineDownloadRequest::DownloadCompleted)
            showPageNotice(window, QStringLiteral("已下载“%1”，保存在 %2").arg(name, QDir::toNativeSeparators(path)));
        else
            showPageNotice(window, QStringLiteral("下载“%1”失败：%2").arg(name, download->interruptReasonString()));
    });
}

}  // namespace velmora
