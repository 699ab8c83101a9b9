/*
 * Does the part of a download that touches folders and the player: it finds where a file waits and
 * lands, puts the question, and finally moves the file to a free name. Both folder functions
 * create what is missing and return an empty string on failure, so callers test for that before
 * building a path. Each way out of saveDownload shows a notice, and a file that cannot be moved is
 * removed from where it waited.
 */
#include "browser/DownloadFiles.h"

#include "browser/DownloadName.h"
#include "browser/PageNotice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardPaths>
#include <QWidget>

namespace velmora {

QString downloadFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return QString();
    // mkpath() also succeeds for a folder that already exists, so being able to write there is a
    // separate test.
    const QFileInfo info(folder);
    return info.isDir() && info.isWritable() ? info.absoluteFilePath() : QString();
}

QString waitingFolder()
{
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/downloads");
    return QDir().mkpath(folder) ? folder : QString();
}

QMessageBox* askToDownload(QWidget* browser, const QString& name)
{
    auto* box = new QMessageBox(QMessageBox::Question, QStringLiteral("下载文件"),
                                QStringLiteral("页面要下载文件“%1”到下载文件夹。\n是否保存？").arg(name),
                                QMessageBox::Yes | QMessageBox::No, browser->window());
    box->setObjectName(QStringLiteral("DownloadQuestion"));
    // The box would otherwise guess the format, and a file name that looks like markup would be
    // rendered instead of shown as it is.
    box->setTextFormat(Qt::PlainText);
    box->setDefaultButton(QMessageBox::No);
    box->setWindowModality(Qt::NonModal);
    box->show();
    box->raise();
    box->activateWindow();
    return box;
}

void saveDownload(QWidget* browser, const QString& waiting, const QString& suggested, const QString& name)
{
    // The name is chosen now, against what the folder holds now.
    const QString folder = downloadFolder();
    if (folder.isEmpty()) {
        QFile::remove(waiting);
        showPageNotice(browser, QStringLiteral("无法保存“%1”：下载文件夹不存在或不可写。").arg(name));
        return;
    }
    const QDir dir(folder);
    // exists() follows links and is false for one whose target is gone, so links are tested too
    // and their names count as taken.
    const QString saved = dir.filePath(uniqueDownloadName(suggested, [&](const QString& candidate) {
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

QString refusedWhileAskingNotice(const QString& name)
{
    return QStringLiteral("已拒绝下载“%1”：请先回答上一个下载问题。").arg(name);
}

}  // namespace velmora
