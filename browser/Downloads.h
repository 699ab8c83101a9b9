#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QMessageBox;
class QWidget;
#ifdef VELMORA_ENGINE_WEBKITGTK
typedef struct _WebKitDownload WebKitDownload;
typedef struct _WebKitWebContext WebKitWebContext;
#else
class QWebEngineDownloadRequest;
class QWebEngineProfile;
#endif

namespace velmora {

// Files pages hand over as downloads (an attachment, a link with a download
// attribute, a blob: address). None reaches the desktop without the player:
// the window whose page asked puts a Yes/No question naming the file, one
// question at a time (downloads asked for meanwhile are refused and counted).
// Until the answer the download waits, paused in the client's own cache (Qt
// WebEngine) or held back by the engine before it writes anything (WebKitGTK);
// agreed ones are then saved in the desktop's download folder under a name
// no file there has, and the window says where, or why they were not saved.
class Downloads : public QObject {
    Q_OBJECT
public:
#ifdef VELMORA_ENGINE_WEBKITGTK
    // Takes over the context's downloads.
    static void install(WebKitWebContext* context);
#else
    // Takes over the profile's downloads for as long as it lives.
    static void install(QWebEngineProfile* profile);
#endif

    // How many downloads were refused because a question was open (tests, the log).
    static int refusedWhileAsking();

    ~Downloads() override;

private:
#ifdef VELMORA_ENGINE_WEBKITGTK
    Downloads() = default;
    struct Transfer;
    static void started(WebKitWebContext* context, WebKitDownload* download, Downloads* self);
    bool decide(Transfer* transfer, const QString& suggested);
    void answered(Transfer* transfer, bool agreed);
#else
    explicit Downloads(QWebEngineProfile* profile);
    void onRequested(QWebEngineDownloadRequest* download);
    void ask(QWebEngineDownloadRequest* download, QWidget* browser, const QString& name);
    void answered(QWebEngineDownloadRequest* download, QWidget* browser, const QString& name, bool agreed);
    void finished(QWebEngineDownloadRequest* download, QWidget* browser, const QString& name);
#endif

    QPointer<QMessageBox> m_question;
    int m_refused = 0;
};

}  // namespace velmora
