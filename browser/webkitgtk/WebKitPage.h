#pragma once

#include "browser/PageEngine.h"

#include <QElapsedTimer>

#include <initializer_list>

typedef struct _WebKitWebView WebKitWebView;

namespace velmora {

class GtkEmbed;

// One WebKitWebView in the Qt window (GtkEmbed), driven as a PageEngine. Its
// signals are taken by concern, each in a file of its own: navigation and
// new-window decisions (WebKitNavigation.cpp), loads and their answers
// (WebKitLoads.cpp), the page's questions and powers (WebKitPageRequests.cpp),
// its process (WebKitPageProcess.cpp), print() (WebKitPrint.cpp), a server's
// login question (WebKitAuthentication.cpp).
class WebKitPage final : public PageEngine {
public:
    WebKitPage(PageEvents& events, QWidget* parent, bool startsBlank);
    ~WebKitPage() override;

    QWidget* widget() const override;
    void exchangePlaces(PageEngine& other) override;
    void focusPage() override;
    void load(const QUrl& url, const QList<HttpHeader>& headers) override;
    void loadDocument(const QString& html, const QString& address) override;
    void stop() override;
    void runScript(const QString& script, ScriptWorld world, std::function<void(const QVariant&)> done) override;
    QString title() const override;
    int answerStatus() const override;
    void readAnswerBody(std::function<void(bool hasBody)> done) override;
    void endPageProcess() override;
    qint64 pageProcessId() const override;
    bool hasPageProcess() const override { return innerPid != 0; }
    bool pageAnswers() const override;
    void allowPowers(bool on) override;

    // The engine counts the client's own scripts as the player's doing, and
    // for a while after them the page's too: only a press or a key of the
    // player's own on the page makes a request the player's. A new window
    // spends it: only the first after it is the player's (as a browser gives
    // a click one popup); a navigation does not.
    bool byThePlayer(bool engineSaysGesture) const;
    bool spendPlayerGesture(bool engineSaysGesture);
    void notePlayerInput() { m_lastInputAt = m_clock.elapsed(); }

    PageEvents* events;
    WebKitWebView* view = nullptr;
    bool powers = false;
    int redirects = 0;  // the server's redirects of the top document's load under way

    // The page process as it named itself (its id inside its sandbox, its
    // start time), and its id outside once looked up.
    qint64 innerPid = 0;
    quint64 processStarted = 0;
    mutable qint64 processId = 0;

private:
    GtkEmbed* m_embed = nullptr;
    bool m_blankUnderWay = false;  // the blank it started with, not yet asked for
    QElapsedTimer m_clock;
    qint64 m_lastInputAt = -1;  // -1 again once a new window has spent it
};

// One of the view's signals and its handler (G_CALLBACK), which gets the page.
struct PageSignal {
    const char* name;
    void (*handler)();
};
void connectSignals(WebKitPage* page, std::initializer_list<PageSignal> signals);

// Each concern's signals, connected to a new page's view.
void connectNavigation(WebKitPage* page);
void connectLoads(WebKitPage* page);
void connectPageRequests(WebKitPage* page);
void connectPageProcess(WebKitPage* page);
void connectPrint(WebKitPage* page);
void connectAuthentication(WebKitPage* page);
// The engine's settings for the game page's powers (pages made after a change get it).
void applyPowers(WebKitWebView* view, bool on);

}  // namespace velmora
