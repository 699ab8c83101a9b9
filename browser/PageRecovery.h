#pragma once

#include "browser/RecoveryBackoff.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QPushButton;
class QTimer;
class QWidget;

namespace velmora {

class PageMessage;

// Brings a page back after its page process died (a renderer crash, the
// system's out-of-memory killer): the view would otherwise stay black for
// good. A load already under way revives the page by itself and is waited
// for; otherwise the page is loaded again once its window is on screen.
// Recoveries that fail in a row (also a page that dies again soon after it
// came back, as one eating memory does) back off, and after a few a short
// message with a retry button takes the page area instead of reloading in a
// loop.
class PageRecovery : public QObject {
    Q_OBJECT
public:
    // browser: the widget showing the page; reload: loads the page again;
    // stop: stops the page's load under way; message: the page's message
    // (shared with the browser's other messages; one of its own when none).
    PageRecovery(QWidget* browser, std::function<void()> reload, std::function<void()> stop = {},
                 PageMessage* message = nullptr);
    ~PageRecovery() override;

    // Reports from the browser.
    // outOfMemory: the engine ended it for taking more memory than pages may.
    void pageDied(bool outOfMemory = false);
    void loadRequested();  // a load was asked for (it revives the page)
    void loadDropped();    // ... and then never started
    void loadStarted();
    void loadStopped();                    // aborted: no new document
    void loadFinished(bool processAlive);  // a document (page or error page) came

    bool pageDead() const { return m_dead; }
    bool messageShown() const;
    QPushButton* retryButton() const;

    // Failed recoveries in a row before the message.
    static constexpr int kAttempts = RecoveryBackoff::kAttempts;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class State { Alive, WaitingForLoad, Scheduled, WaitingForShow, Reloading, GaveUp };

    void schedule();
    void waitForTheLoad();
    void fire();
    bool windowShown() const;
    void showMessage();
    void hideMessage();
    void watchWindow();

    QWidget* m_browser;
    std::function<void()> m_reload;
    std::function<void()> m_stop;
    State m_state = State::Alive;
    bool m_dead = false;
    bool m_loadPending = false;
    bool m_loadSeen = false;
    bool m_outOfMemory = false;
    RecoveryBackoff m_backoff;
    QTimer* m_timer = nullptr;
    QPointer<QWidget> m_window;
    PageMessage* m_message;
};

}  // namespace velmora
