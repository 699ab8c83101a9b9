// What the engine reports of the page, and what the windows hear of it: each
// navigation decided once before it happens, loads told in the windows'
// order, and the page's questions and requests put to the player's rules.
#include "browser/WebBrowser.h"

#include "base/HandlerGuard.h"
#include "browser/BridgeMessage.h"
#include "browser/BridgeScripts.h"
#include "browser/FormEncoding.h"
#include "browser/LoadErrors.h"
#include "browser/LoginQuestions.h"
#include "browser/NavigationPlan.h"
#include "browser/PageDialogs.h"
#include "browser/PageOperations.h"
#include "browser/PageRecovery.h"
#include "browser/PageWatch.h"
#include "browser/StartGameAddress.h"

#include <QPointer>
#include <QTimer>

namespace velmora {
namespace {

const QString kBlank = QStringLiteral("about:blank");
// How soon after its question a frame's navigation of the page starts loading.
constexpr qint64 kForeignAskMs = 1000;

// A page as the log names it: its site alone (its address may carry a login's token).
QByteArray siteOf(const QUrl& page)
{
    return page.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment)
        .toString()
        .toUtf8();
}

int portOf(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.port(scheme == QLatin1String("https") ? 443 : scheme == QLatin1String("http") ? 80 : -1);
}

bool sameOrigin(const QUrl& a, const QUrl& b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port(-1) == b.port(-1);
}

}  // namespace

bool WebBrowser::navigationAsked(const AskedNavigation& asked)
{
    const QString& address = asked.address;
    const QUrl url(address);
    const qint64 now = m_clock.elapsed();
    // Another program's address (mailto:, a messenger's) is never a page: the
    // engine would put its own error page in place of this one. A player's
    // click hands it to the windows' link rules as a new window.
    if (!isPageAddress(address)) {
        if (tellOnce(QStringLiteral("scheme:") + url.scheme()))
            qInfo("velmora: a page's navigation to a %s: address was kept from replacing the page",
                  qUtf8Printable(url.scheme().left(32)));
        if (asked.byPlayer && !asked.redirect)
            newWindowAsked(address, true);
        return false;
    }
    const bool own = !asked.redirect && url.isValid() && m_announced.take(url, now);
    // Asked by a page of another site than the one shown, without the
    // player: another site's frame, which may go where it likes itself but
    // may not send the page elsewhere. Which of the two it is shows when the
    // page's own load starts next.
    if (!own && !asked.byPlayer && !asked.redirect && !asked.referrer.isEmpty() &&
        !sameOrigin(QUrl(asked.referrer), QUrl(m_shown)))
        m_foreignAsked = {QUrl(asked.referrer), now};
    else
        m_foreignAsked = {};
    if (asked.redirect || own)
        return true;
    // A start-game address is decided here, before anything of it loads: in
    // a frame (whose loads the engine reports no further) and in the page
    // alike, and a refused one never becomes the page's address. The engine
    // names no method for it: a form's report tells what it sent.
    const bool start = isStartGameAddress(address);
    NavigationRequest request = NavigationRequest::get(address);
    if (start || asked.formPost) {
        const auto reported = m_forms.take(address, now);
        if (start && reported && reported->foreignUnasked) {
            logForeignStart(reported->request.sourcePage);
            return false;
        }
        // Only a form's navigation sends a form's body (a link to the same
        // address is no form's, whatever was reported).
        if (asked.form && reported)
            request = reported->request;
        else if (asked.formPost)
            request = ReportedForms::emptyPost(address);
    }
    if (raiseBeforeNavigate(request))
        return false;
    if (start)
        m_decidedStart = address;
    return true;
}

void WebBrowser::logForeignStart(const QString& page)
{
    if (tellOnce(QStringLiteral("foreign start")))
        qInfo("velmora: a frame of %s started the game without the player's click in it; refused",
              siteOf(QUrl(page)).constData());
}

void WebBrowser::newWindowAsked(const QString& address, bool byPlayer)
{
    // A page may not flood the desktop: its windows need a player's click.
    if (!m_newWindows.admitOrLog(byPlayer, m_clock.elapsed()))
        return;
    m_operations->raise([&] { Q_EMIT OnNewWindow(this, address); });
}

bool WebBrowser::startGameCancelled(const QString& address)
{
    if (!m_decidedStart.isEmpty() && address == m_decidedStart) {
        m_decidedStart.clear();
        return false;
    }
    m_decidedStart.clear();
    const qint64 now = m_clock.elapsed();
    const QUrl url(address);
    if (url.isValid() && m_announced.take(url, now))
        return false;
    // No form's navigation (that one is asked about): a plain load.
    NavigationRequest request = NavigationRequest::get(address);
    return raiseBeforeNavigate(request);
}

bool WebBrowser::loadStarted(const QString& address)
{
    m_busy = true;
    m_loadAborted = false;
    m_loadHasFailed = false;
    m_watch->settle();
    m_recovery->loadStarted();
    m_logins->loadStarted();
    if (foreignSendsPageAway())
        return false;
    // A start-game load the engine asked no question for is reported as it
    // starts, and a cancelled one is stopped and never reported as complete.
    if (isStartGameAddress(address) && startGameCancelled(address)) {
        m_cancelledStart = address;
        return false;
    }
    m_loadErrors->loadStarted();
    return true;
}

void WebBrowser::loadCommitted(const QString& address)
{
    if (!m_cancelledStart.isEmpty() && address == m_cancelledStart)
        return;
    if (address == kBlank)
        m_operations->releaseBlankHold();
    // Our POST's own form page is no page of the windows'.
    if (m_formHop && address == m_formHopAddress)
        return;
    m_formHop = false;
    m_current = address;
    m_shown = address;
    m_told.clear();
    m_loadErrors->committed(false);
    m_dialogs->pageChanged();
    takeFocusIfFree();
    raiseNavigateComplete(address);
}

void WebBrowser::loadFinished(const QString& address)
{
    if (m_formHop && address == m_formHopAddress)
        return;  // our form page goes on to its POST
    m_formHop = false;
    m_busy = false;
    m_operations->releaseBlankHold();
    // Before the handlers run: what they load is a load of its own.
    if (m_loadAborted) {
        m_recovery->loadStopped();
        m_loadErrors->loadStopped();
    } else {
        m_recovery->loadFinished(true);
        if (!m_loadHasFailed)
            judgeAnswer(address);
    }
    m_loadAborted = false;
    m_loadHasFailed = false;
    if (!m_cancelledStart.isEmpty() && address == m_cancelledStart) {
        m_cancelledStart.clear();
        return;
    }
    m_operations->raise([&] { Q_EMIT OnDownloadComplete(this); });
    const QString complete = m_current.isEmpty() ? address : m_current;
    m_operations->raise([&] { Q_EMIT OnDocumentComplete(this, complete); });
}

bool WebBrowser::loadFailed(const QString& address, FailureKind kind, int code)
{
    // A start-game address the windows let go on loads in no engine (no URL
    // type holds it): it ends here as an empty document would, and the
    // windows hear of it as of a page that came.
    if (!m_decidedStart.isEmpty() && address == m_decidedStart) {
        m_decidedStart.clear();
        loadCommitted(address);
        return true;
    }
    // Our form's POST ended without a page of its own (an answer with no
    // content, a stop): the form page's end is the load's end.
    m_formHop = false;
    // The engine ends a load whose login the player cancelled as a stopped one:
    // the player is told why the page is not there.
    if (kind == FailureKind::Aborted && m_logins->refusedInThisLoad(QUrl(address).host(), portOf(QUrl(address))))
        kind = FailureKind::LoginCancelled;
    if (kind == FailureKind::Aborted)
        m_loadAborted = true;
    if (kind == FailureKind::Aborted || kind == FailureKind::None)
        return false;
    m_loadHasFailed = true;
    m_shown = address;  // as the engine's error page would have it
    m_loadErrors->loadFailed(kind, code, QUrl(address).host());
    return true;
}

// The engine shows a server's error answer as any page: one without a page of
// its own (or a 431, whose page cannot help) gets the client's message, as a
// failed load does.
void WebBrowser::judgeAnswer(const QString& address)
{
    const int status = m_engine->answerStatus();
    const QString host = QUrl(address).host();
    if (status < 400) {
        m_loadErrors->loadSucceeded();
        return;
    }
    if (classifyHttpStatus(status, true) == FailureKind::TooMuchStored) {
        m_loadErrors->loadFailed(FailureKind::TooMuchStored, status, host);
        return;
    }
    // An error before the windows hear of the page (the launcher leaves a
    // server's own error page as it was sent); whether it has a page of its
    // own comes later.
    m_loadErrors->errorPageLoaded();
    QPointer<WebBrowser> self(this);
    m_engine->readAnswerBody([self, status, host](bool hasBody) {
        if (self)
            self->m_loadErrors->loadFailed(classifyHttpStatus(status, hasBody), status, host);
    });
}

void WebBrowser::takeFocusIfFree()
{
    QWidget* focused = window() ? window()->focusWidget() : nullptr;
    if (!focused || focused == this || isAncestorOf(focused))
        m_engine->widget()->setFocus(Qt::OtherFocusReason);
}

bool WebBrowser::foreignSendsPageAway()
{
    // The engine names the page's address still when the load starts: the
    // load is the one of the last question (each load of the page is asked
    // about first, and the answer is the next thing the page does).
    if (m_foreignAsked.from.isEmpty() || m_clock.elapsed() - m_foreignAsked.at > kForeignAskMs)
        return false;
    if (tellOnce(QStringLiteral("foreign away")))
        qInfo("velmora: a frame of %s tried to send the page elsewhere without the player's click in it; refused",
              siteOf(m_foreignAsked.from).constData());
    m_foreignAsked = {};
    m_loadAborted = true;
    return true;
}

bool WebBrowser::tellOnce(const QString& what)
{
    // Once per page: a page retrying in a loop must not fill the player's disk.
    if (m_told.contains(what))
        return false;
    m_told.insert(what);
    return true;
}

void WebBrowser::addressRefused(const QString&)
{
    logRefusedAddress(m_shown);
}

void WebBrowser::addressChanged(const QString& address)
{
    // A new document's address counts once it commits. A page whose process
    // has ended still shows the address it had.
    if (!m_inOwnLoad && !m_busy && !address.isEmpty())
        m_shown = address;
}

void WebBrowser::titleChanged()
{
    const QString title = Title();
    guard([&] { Q_EMIT OnTitleChange(this, title); });
}

bool WebBrowser::dialogAsked(PageDialogKind kind, const QString& text, const QString& preset, QString* answer)
{
    if (kind == PageDialogKind::Prompt) {
        if (const auto bridged = bridgePromptMessage(text, bridgeToken())) {
            m_operations->whileScriptWaits([&] { *answer = bridgeMessage(*bridged); });
            return true;
        }
    }
    // The page's own questions, in the window's style; the engine waits for
    // the answer, the windows do not (a page looping on them is silenced by
    // the dialogs' limit).
    return m_dialogs->run(kind, QUrl(LocationURL()), text, preset, answer);
}

bool WebBrowser::fullScreenAsked(bool on)
{
    if (on && !m_allowPowers)
        return false;
    if (!on && !m_fullScreen)
        return true;
    m_fullScreen = on;
    guard([&] { Q_EMIT OnFullScreenRequest(this, on); });
    return true;
}

void WebBrowser::printRefused()
{
    if (tellOnce(QStringLiteral("print")))
        qInfo("velmora: a page of %s asked to print without the player's click; refused",
              siteOf(QUrl(m_shown)).constData());
}

void WebBrowser::pageProcessEnded(bool renewed, bool outOfMemory)
{
    // The engine drops the load under way with the process instead of
    // carrying it on in the next: nothing is left to bring the page back but
    // a reload.
    const bool loading = m_busy;
    m_busy = false;
    m_watch->settle();
    m_operations->releaseBlankHold();
    m_dialogs->dismiss();
    if (renewed)
        return;  // the next load starts a fresh process
    qInfo("velmora: the page process ended (%s); the page is brought back", outOfMemory ? "out of memory" : "crashed");
    if (loading)
        m_recovery->loadStopped();
    m_recovery->pageDied(outOfMemory);
}

void WebBrowser::loginAsked(const LoginAsked& asked, LoginAnswer answer)
{
    // Only the page's own site may ask the player (a proxy is no page's): a
    // frame or picture of another site could pose as a login of the game's.
    const auto ownSite = [&](const QString& page) {
        const QUrl url(page);
        return !url.host().isEmpty() && url.host().compare(asked.host, Qt::CaseInsensitive) == 0 &&
               portOf(url) == asked.port;
    };
    if (!asked.proxy && !ownSite(asked.page) && !ownSite(m_current) && !ownSite(m_shown)) {
        const QString site = asked.host.left(64) + QLatin1Char(':') + QString::number(asked.port);
        if (tellOnce(QStringLiteral("login:") + site))
            qInfo("velmora: a login question of %s, not the page's own site, was cancelled", qUtf8Printable(site));
        answer(true, {}, {});
        return;
    }
    m_logins->ask(asked, std::move(answer));
}

void WebBrowser::loginWithdrawn(quint64 id)
{
    m_logins->withdraw(id);
}

void WebBrowser::raiseNavigateComplete(const QString& url)
{
    m_operations->raise([&] { Q_EMIT OnNavigateComplete2(this, url); });
}

QString WebBrowser::bridgeMessage(const QString& text)
{
    const BridgeMessage m = parseBridgeMessage(text);
    const bool foreignUnasked = m.crossOrigin && !m.playerActed;
    if (m.kind == QLatin1String("form") && m.method == QLatin1String("POST")) {
        NavigationRequest request = NavigationRequest::get(m.url);
        request.targetFrame = m.target;
        const EncodedForm form = encodeForm(m.enctype, m.charset, m.entries, makeFormBoundary());
        request.postData = form.body;
        request.contentType = form.contentType;
        request.charset = m.charset;
        request.sourcePage = m.page;
        request.referrerPolicy = m.referrerPolicy;
        m_forms.add(m.url, request, m_clock.elapsed(), foreignUnasked);
    } else if (m.kind == QLatin1String("doc") && !m.top && m.url != kBlank && m.url != QLatin1String("about:srcdoc")) {
        raiseNavigateComplete(m.url);
    } else if (m.kind == QLatin1String("close") && m.top && m_allowPowers) {
        QPointer<WebBrowser> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self)
                guard([&] { Q_EMIT self->OnCloseRequest(self); });
        });
    } else if (m.kind == QLatin1String("open") && isStartGameAddress(m.url)) {
        // A start-game address given to window.open goes where a link's goes:
        // to the windows' before-navigation rules, after the page's script.
        if (foreignUnasked) {
            logForeignStart(m.page);
        } else {
            QPointer<WebBrowser> self(this);
            const QString url = m.url;
            QTimer::singleShot(0, this, [self, url] {
                NavigationRequest request = NavigationRequest::get(url);
                if (self)
                    self->raiseBeforeNavigate(request);
            });
        }
    } else if (m.kind == QLatin1String("unasked") && m.crossOrigin && isStartGameAddress(m.url)) {
        NavigationRequest request = NavigationRequest::get(m.url);
        request.sourcePage = m.page;
        m_forms.add(m.url, request, m_clock.elapsed(), true);
    } else if (m.kind == QLatin1String("refused")) {
        logRefusedAddress(m.url);
    }
    return QStringLiteral("go");
}

void WebBrowser::logRefusedAddress(const QString& page)
{
    if (!tellOnce(QStringLiteral("refused")))
        return;
    qInfo(
        "velmora: the engine refused an address that a script of %s set or that a server sent it to (a "
        "start-game address set by a script or sent as a server's redirect cannot be loaded on this engine; the "
        "page must start the game with a form, a link or a meta refresh)",
        qUtf8Printable(
            QUrl(page).adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment).toString()));
}

}  // namespace velmora
