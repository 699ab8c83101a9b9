// What the launcher does to and for its page: scripts, document events, the
// link buttons, new windows and the keys and clicks it keeps from the page.
#include "launcher/EnterForm.h"

#include "base/RefreshTarget.h"
#include "browser/WebBrowser.h"
#include "channels/ChannelQuirks.h"
#include "channels/ChannelTable.h"
#include "launcher/LauncherRules.h"

#include <QDesktopServices>
#include <QUrl>

namespace {
const QString kBackgroundScript = QStringLiteral("document.body.style.backgroundColor='#0e0905';");
}

void TForm1::RunPageScript(const QString& script)
{
    WebBrowser1->RunScript(script);
}

void TForm1::RefreshLoginPage()
{
    const QString target = velmora::RefreshTarget(WebBrowser1->LocationURL(), m_loginAddress);
    if (!target.isEmpty())
        WebBrowser1->Navigate(target);
}

void TForm1::WebBrowser1DocumentComplete(QObject*, const QString& URL)
{
    if (!m_loginPageSeen && URL != QLatin1String("about:blank")) {
        m_loginPageSeen = true;
        emit loginPageLoaded();
    }
    if (GameHandedOff || WebBrowser1->Busy())
        return;
    // An error page keeps its own colours: on the dark background its text could not be read.
    if (!WebBrowser1->ShowsErrorPage())
        RunPageScript(kBackgroundScript);
    WebBrowser1->move(-3, WebBrowser1->y());
}

void TForm1::WebBrowser1DownloadComplete(QObject*)
{
    if (ChannelNo != velmora::channels::kLoginWithoutScrollBars || WebBrowser1->Busy())
        return;
    RunPageScript(
        QStringLiteral("(function(){var d=document;"
                       "var root=String(d.compatMode).toLowerCase()==='css1compat'?d.documentElement:d.body;"
                       "if(root&&root.style)root.style.overflow='hidden';})();"));
}

// Stub: the launcher shows no title.
void TForm1::WebBrowser1TitleChange(QObject*, const QString&) {}

// ------------------------------------------------------------------ links

namespace {
void runLink(TForm1* form, velmora::LinkColumn column)
{
    if (const char* cell = velmora::linkScript(form->ChannelNo, column)) {
        // The partner's own pages: not held to the rule for pages' new windows.
        form->WebBrowser1->TrustNewWindows();
        form->RunPageScript(QString::fromLatin1(cell));
    }
}
}  // namespace

void TForm1::GraphicControl1Click(QObject*)
{
    runLink(this, velmora::LinkColumn::Site);
}
void TForm1::GraphicControl13Click(QObject*)
{
    runLink(this, velmora::LinkColumn::TopUp);
}
void TForm1::GraphicControl14Click(QObject*)
{
    runLink(this, velmora::LinkColumn::Service);
}
void TForm1::GraphicControl15Click(QObject*)
{
    runLink(this, velmora::LinkColumn::Forum);
}

void TForm1::openNewWindow(const QString& address)
{
    // A remote page may ask for any address: only web pages and the channel's
    // own links go to the player's browser or the scheme's own program.
    if (velmora::mayOpenExternally(address, ChannelNo))
        QDesktopServices::openUrl(QUrl(address));
}

void TForm1::ReleaseHiddenPage(qint64 gameProcess)
{
    if (isVisible() || WebBrowser1->Busy() || WebBrowser1->LocationURL() != QLatin1String("about:blank"))
        return;
    const qint64 own = WebBrowser1->PageProcessId();
    if (own == 0 || own == gameProcess)
        return;
    // Its next load, if any, starts a fresh one.
    WebBrowser1->RenewPage();
}

// -------------------------------------------------------------------- hook

void TForm1::AEMessage(velmora::MSG& msg, bool& handled)
{
    using namespace velmora;
    const bool pressed = msg.message == WM_KEYDOWN && !(msg.lParam & 0x80000000u);
    // Ctrl+N would open a window of the page's own.
    if (pressed && MessageHook::controlDown() && msg.wParam == 0x4E)
        handled = true;
    if (pressed && (msg.wParam == VK_F5 || (MessageHook::controlDown() && msg.wParam == 0x52))) {
        RefreshLoginPage();
        handled = true;
    }
    switch (msg.message) {
    case WM_CONTEXTMENU:
    case WM_NCRBUTTONDOWN:
    case WM_NCRBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
        if (msg.hwnd && msg.hwnd != WebBrowser1 && WebBrowser1->isAncestorOf(msg.hwnd))
            handled = true;
        break;
    default: break;
    }
}
