#include "browser/LoginQuestions.h"

#include "base/HandlerGuard.h"
#include "browser/LoginQuestion.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace velmora {
namespace {

QString siteKey(const QString& host, int port)
{
    return host.toLower() + QLatin1Char(':') + QString::number(port);
}

QString realmKey(const PageEvents::LoginAsked& asked)
{
    return siteKey(asked.host, asked.port) + QLatin1Char(asked.proxy ? 'p' : 's') + asked.realm;
}

// How the player knows the site: its port only when it is not the usual one.
QString siteName(const PageEvents::LoginAsked& asked)
{
    if (asked.port <= 0 || asked.port == 80 || asked.port == 443)
        return asked.host;
    return asked.host + QLatin1Char(':') + QString::number(asked.port);
}

}  // namespace

LoginQuestions::LoginQuestions(QWidget* browser) : QObject(browser), m_browser(browser) {}

LoginQuestions::~LoginQuestions()
{
    // The answers left unsaid cancel their requests as they go.
    delete m_dialog;
}

void LoginQuestions::ask(const Asked& asked, PageEvents::LoginAnswer answer)
{
    if (m_refused.contains(realmKey(asked))) {
        answer(true, {}, {});
        return;
    }
    m_waiting.append({asked, std::move(answer)});
    tellAsking();
    if (!m_open)
        showNext();
}

void LoginQuestions::withdraw(quint64 id)
{
    for (qsizetype i = 0; i < m_waiting.size(); ++i) {
        if (m_waiting[i].asked.id == id) {
            m_waiting.removeAt(i);
            tellAsking();
            return;
        }
    }
    if (m_open && m_open->asked.id == id) {
        m_open.reset();
        closeDialog();
        // Later: the engine is still in its own call.
        QPointer<LoginQuestions> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self && !self->m_open)
                self->showNext();
        });
        tellAsking();
    }
}

void LoginQuestions::loadStarted()
{
    m_refused.clear();
    m_refusedSites.clear();
}

bool LoginQuestions::refusedInThisLoad(const QString& host, int port) const
{
    return m_refusedSites.contains(siteKey(host, port));
}

void LoginQuestions::showNext()
{
    if (m_waiting.isEmpty())
        return;
    m_open = m_waiting.takeFirst();
    const Asked& asked = m_open->asked;
    QWidget* window = m_browser->window();
    auto* dialog = new LoginQuestion(window, siteName(asked), asked.realm, asked.proxy, asked.retry);
    m_dialog = dialog;
    connect(dialog, &QDialog::finished, this, [this, dialog](int result) {
        if (dialog == m_dialog)
            answered(result == QDialog::Accepted);
    });
    window->installEventFilter(this);
    present();
}

void LoginQuestions::present()
{
    // A window off screen (in the tray, not shown yet) gets its question when it comes.
    if (m_dialog && m_browser->window()->isVisible())
        m_dialog->present();
}

bool LoginQuestions::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_browser->window() && m_dialog) {
        if (event->type() == QEvent::Show) {
            // After the window's own raise and activation that follow its show.
            QPointer<LoginQuestions> self(this);
            QTimer::singleShot(0, this, [self] {
                if (self)
                    self->present();
            });
        } else if (event->type() == QEvent::Hide) {
            m_dialog->hide();  // goes along into the tray, and comes back with the window
        }
    }
    return QObject::eventFilter(watched, event);
}

void LoginQuestions::answered(bool accepted)
{
    if (!m_open || !m_dialog)
        return;
    settle(!accepted, m_dialog->user(), m_dialog->password());
}

void LoginQuestions::settle(bool cancelled, const QString& user, const QString& password)
{
    Question question = std::move(*m_open);
    m_open.reset();
    closeDialog();
    const QString key = realmKey(question.asked);
    if (cancelled) {
        m_refused.insert(key);
        m_refusedSites.insert(siteKey(question.asked.host, question.asked.port));
    }
    // The same site and realm waiting: one answer for all of them.
    QList<Question> same;
    for (qsizetype i = 0; i < m_waiting.size();) {
        if (realmKey(m_waiting[i].asked) == key)
            same.append(m_waiting.takeAt(i));
        else
            ++i;
    }
    guard([&] { question.answer(cancelled, user, password); });
    for (Question& q : same)
        guard([&] { q.answer(cancelled, user, password); });
    tellAsking();
    if (!m_open)
        showNext();
}

void LoginQuestions::closeDialog()
{
    if (!m_dialog)
        return;
    m_browser->window()->removeEventFilter(this);
    LoginQuestion* dialog = m_dialog;
    m_dialog = nullptr;
    dialog->hide();
    dialog->deleteLater();
}

void LoginQuestions::tellAsking()
{
    const bool asking = m_open || !m_waiting.isEmpty();
    if (asking == m_asking)
        return;
    m_asking = asking;
    if (m_onAsking)
        m_onAsking(asking);
}

}  // namespace velmora
