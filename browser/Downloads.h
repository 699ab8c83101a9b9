#pragma once

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

class QEventLoop;
class QMessageBox;
class QWebEngineDownloadRequest;
class QWebEngineProfile;

namespace velmora {

// Files pages hand over as downloads (an attachment, a link with a download
// attribute, a blob: address). None reaches the desktop without the player:
// the window whose page asked puts a Yes/No question naming the file, one
// question at a time (downloads asked for meanwhile are refused and counted).
// Agreed ones are saved in the desktop's download folder under a name no file
// there has; the window then says where, or why the file could not be saved.
class Downloads : public QObject {
    Q_OBJECT
public:
    // Takes over the profile's downloads for as long as it lives.
    static void install(QWebEngineProfile* profile);

    // How many downloads were refused because a question was open (tests, the log).
    static int refusedWhileAsking();

    ~Downloads() override;

private:
    explicit Downloads(QWebEngineProfile* profile);
    void onRequested(QWebEngineDownloadRequest* download);
    bool ask(QWidget* browser, const QString& name);
    void follow(QWebEngineDownloadRequest* download, QWidget* browser, const QString& path);

    QPointer<QMessageBox> m_question;
    QEventLoop* m_loop = nullptr;
    int m_refused = 0;
    // Names given to downloads still under way: two at once never share one.
    QSet<QString> m_reserved;
};

}  // namespace velmora
