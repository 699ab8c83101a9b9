#pragma once

#include "browser/LoadFailure.h"

#include <QObject>
#include <QString>

#include <functional>

class QTimer;
class QWidget;

namespace velmora {

class PageMessage;

// What the player sees when a top-level load fails or hangs: the client's own
// message in the page's place with the reason, instead of the engine's page.
// Network failures and hangs are tried again by themselves, later each time
// and at once when the system reports the network back; every retry is the
// window's own reload (a GET, never a POST again). While a page that is not
// on screen yet loads, the message says so instead of leaving a black area.
class LoadErrors : public QObject {
    Q_OBJECT
public:
    // Deletes the cookies the engine sends to a host, then calls done.
    using ClearSite = std::function<void(const QString& host, std::function<void()> done)>;

    LoadErrors(QWidget* browser, PageMessage* message, std::function<void()> reload, std::function<void()> stop,
               ClearSite clearSite);

    // How long a top-level load may go without an answer (tests shorten it).
    static void setTimeLimitMs(int ms);
    static int timeLimitMs();

    void setReload(std::function<void()> reload) { m_reload = std::move(reload); }

    // Reports from the browser about the top-level document's load.
    void loadStarted();
    void loadStopped();
    void loadSucceeded();
    // The player is asked to log in: the load's time limit waits, and starts
    // again in full after the answer.
    void holdTimeLimit(bool hold);
    // Ended in an error; host: the one that failed (whose site the player may clear).
    void loadFailed(FailureKind kind, int code, const QString& host);
    // The page is loaded afresh in a new page process: nothing is drawn until it comes.
    void showLoadingAfresh() { showLoading(); }
    // The engine's own error page loads after a failure: nothing new.
    void errorPageLoaded() { m_showsError = true; }
    // A document came in its place: the page (or, errorPage, the engine's error page).
    void committed(bool errorPage);

    // The last top-level load ended in an error: the engine's page or the server's.
    bool showsError() const { return m_showsError; }
    bool messageShown() const;
    QString messageText() const;
    FailureKind failure() const { return m_kind; }
    int retries() const { return m_retries; }

private:
    void showFailure();
    void stopHang();
    void showLoading();
    void hideMessage();
    void retryNow();
    void askToClearSite();
    void listenForTheNetwork();

    QWidget* m_browser;
    PageMessage* m_message;
    std::function<void()> m_reload;
    std::function<void()> m_stop;
    ClearSite m_clearSite;
    QTimer* m_hang = nullptr;
    QTimer* m_retry = nullptr;
    FailureKind m_kind = FailureKind::None;
    int m_code = 0;
    QString m_failedHost;
    int m_retries = 0;
    bool m_showsError = false;
    bool m_listening = false;
    bool m_hangHeld = false;
};

}  // namespace velmora
