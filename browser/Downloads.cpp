/*
 * Decides whether a page's download may go ahead and where its data waits. ask() either refuses at
 * once or opens a question and returns; the answer arrives later through the box's finished signal
 * and reaches the caller as a file path or an empty string. g_question links the calls: while it
 * is set, further requests are refused.
 */
#include "browser/Downloads.h"

#include "browser/DownloadFiles.h"
#include "browser/PageNotice.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

namespace velmora::Downloads {
namespace {

// Becomes null by itself if the box is destroyed unanswered, so later downloads are not blocked.
QPointer<QMessageBox> g_question;
int g_refused = 0;

// Where an agreed download is written until it is saved; empty (and the
// player told why) when it cannot be.
QString waitingFile(QWidget* browser, const QString& name)
{
    if (downloadFolder().isEmpty()) {
        if (browser)
            showPageNotice(browser, QStringLiteral("无法下载“%1”：下载文件夹不存在或不可写。").arg(name));
        return QString();
    }
    const QString waiting = waitingFolder();
    if (waiting.isEmpty()) {
        if (browser)
            showPageNotice(browser, QStringLiteral("无法下载“%1”：缓存文件夹不可写。").arg(name));
        return QString();
    }
    // Process id and count keep names apart: process 812 uses 812-1.part, then 812-2.part. A
    // leftover of that name is removed below.
    static int count = 0;
    const QString file =
        QDir(waiting).filePath(QStringLiteral("%1-%2.part").arg(QCoreApplication::applicationPid()).arg(++count));
    QFile::remove(file);
    return file;
}

}  // namespace

bool ask(QWidget* browser, const QString& name, std::function<void(const QString& waitingFile)> answered)
{
    if (!browser || !browser->window()->isVisible()) {
        qInfo("velmora: a download of a page not on screen was refused");
        return false;
    }
    if (g_question) {
        if (g_refused++ == 0)
            qInfo(
                "velmora: a download was asked for while a download question was open; refused (further "
                "refusals are counted)");
        showPageNotice(browser, refusedWhileAskingNotice(name));
        return false;
    }
    QMessageBox* box = askToDownload(browser, name);
    g_question = box;
    // The widget may be gone when the answer comes; waitingFile then gets null and shows no
    // notice.
    QPointer<QWidget> where(browser);
    QObject::connect(box, &QMessageBox::finished, box, [box, where, name, answered = std::move(answered)] {
        const bool agreed = box->clickedButton() == box->button(QMessageBox::Yes);
        // Cleared before answered runs, so the callback can already ask again. The box is still
        // emitting its signal, hence deleteLater.
        g_question = nullptr;
        box->deleteLater();
        answered(agreed ? waitingFile(where, name) : QString());
    });
    return true;
}

int refusedWhileAsking()
{
    return g_refused;
}

}  // namespace velmora::Downloads
