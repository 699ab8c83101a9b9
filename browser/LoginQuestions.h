#pragma once

#include "browser/LoginQuestion.h"
#include "browser/PageEngine.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace velmora {

// The login questions of one browser's page, one at a time, over its window
// (waiting while the window is off screen). Questions that come while one is
// open wait; the answer given also goes to those waiting for the same site and
// realm. A site and realm the player refused asks no more until the next load,
// so a page cannot keep the player answering.
class LoginQuestions : public QObject {
    Q_OBJECT
public:
    using Asked = PageEvents::LoginAsked;

    explicit LoginQuestions(QWidget* browser);
    ~LoginQuestions() override;

    // Called with true while a question is open or waiting, false once none is.
    void setOnAsking(std::function<void(bool asking)> onAsking) { m_onAsking = std::move(onAsking); }

    void ask(const Asked& asked, PageEvents::LoginAnswer answer);
    void withdraw(quint64 id);
    // The page's next load: the sites refused in the last one may ask again.
    void loadStarted();
    // Whether the player refused this site a login in the load under way.
    bool refusedInThisLoad(const QString& host, int port) const;

    // The question on screen (tests).
    LoginQuestion* dialog() const { return m_dialog; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Question {
        Asked asked;
        PageEvents::LoginAnswer answer;
    };
    void showNext();
    void present();
    void answered(bool accepted);
    void settle(bool cancelled, const QString& user, const QString& password);
    void closeDialog();
    void tellAsking();

    QWidget* m_browser;
    std::function<void(bool)> m_onAsking;
    std::optional<Question> m_open;
    QList<Question> m_waiting;
    QPointer<LoginQuestion> m_dialog;
    QSet<QString> m_refused;       // site and realm, this load
    QSet<QString> m_refusedSites;  // site alone, this load
    bool m_asking = false;
};

}  // namespace velmora
