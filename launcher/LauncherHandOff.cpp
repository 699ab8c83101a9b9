// The hand-off: the launcher recognises a start-game navigation of its login
// page, sends its own page away, gives up the screen to the game window and
// asks for the game to be loaded.
#include "launcher/EnterForm.h"

#include "browser/WebBrowser.h"
#include "channels/ChannelQuirks.h"
#include "launcher/LauncherRules.h"

using velmora::NavigationRequest;

namespace {
const QString kBlank = QStringLiteral("about:blank");
}

// How one hand-off goes. Partners' pages have been seen with exactly these
// sequences, so each rule keeps its own.
struct TForm1::HandOff {
    enum class Page {
        Stop,           // the login page stays loaded in the hidden launcher
        StopThenBlank,  // the login page's load is stopped, then the page is blanked
        BlankThenStop,  // blanked first; the stop waits for the blank page and ends what is left
    };
    Page page;
    bool marksHandedOff;  // only hand-offs before a navigation starts mark the launcher
    bool showGameFirst;   // the game window appears before the launcher goes
};

bool TForm1::KeepsLoginPage() const
{
    // Both of channel 1's rules only stop the login page.
    return ChannelNo == velmora::channels::kStartsOnGameName;
}

void TForm1::handOff(const HandOff& steps, const NavigationRequest& request)
{
    // A page that goes away anyway may go on as the game's: its process is
    // up, so the game loads at once, and no second one is started for it.
    bool taken = false;
    if (steps.page != HandOff::Page::Stop)
        emit pageOffered(WebBrowser1, taken);
    // Left with an empty page, the launcher has nothing to blank or stop.
    if (!taken) {
        switch (steps.page) {
        case HandOff::Page::Stop: WebBrowser1->Stop(); break;
        case HandOff::Page::StopThenBlank:
            WebBrowser1->Stop();
            WebBrowser1->Navigate(kBlank);
            break;
        case HandOff::Page::BlankThenStop:
            WebBrowser1->Navigate(kBlank);
            WebBrowser1->Stop();
            break;
        }
    }
    if (steps.marksHandedOff)
        GameHandedOff = true;
    // Showing the game window before hiding the launcher keeps a window of
    // the client on screen throughout (the window manager hands the focus
    // straight on); hiding first leaves the desktop bare for a moment. Either
    // way the game window is on screen before it is asked to load: the game
    // page is laid out for the window the player sees.
    if (steps.showGameFirst) {
        emit gameWindowWanted();
        hide();
    } else {
        hide();
        emit gameWindowWanted();
    }
    emit gameRequested(ChannelNo, request);
}

void TForm1::WebBrowser1BeforeNavigate2(QObject*, NavigationRequest& request, bool& Cancel)
{
    using velmora::BeforeNavigateRule;
    using Page = HandOff::Page;
    const QString address = request.url;
    const BeforeNavigateRule rule = velmora::beforeNavigateRule(ChannelNo, address);
    if (rule == BeforeNavigateRule::None)
        return;
    const QString gameAddress = rule == BeforeNavigateRule::LoadGamePrefix ? velmora::cutGameAddress(address) : address;
    // Not a web address: the start of the game is refused, not handed on.
    Cancel = true;
    if (!velmora::isLoadableGameAddress(gameAddress))
        return;
    switch (rule) {
    case BeforeNavigateRule::Channel1GameName: handOff({Page::Stop, true, true}, request); break;
    case BeforeNavigateRule::Channel17ClientPc:
        handOff({Page::StopThenBlank, true, true}, NavigationRequest::get(address));
        break;
    case BeforeNavigateRule::LoadGamePrefix:
        request.url = gameAddress;
        handOff({Page::BlankThenStop, true, false}, request);
        break;
    case BeforeNavigateRule::OpenMode:
        handOff({Page::BlankThenStop, true, false}, NavigationRequest::get(address));
        break;
    case BeforeNavigateRule::None: break;
    }
}

void TForm1::WebBrowser1NavigateComplete2(QObject*, const QString& URL)
{
    using velmora::NavigateCompleteRule;
    using Page = HandOff::Page;
    const QString address = URL;
    switch (velmora::navigateCompleteRule(ChannelNo, FirstBlankPending, address)) {
    case NavigateCompleteRule::Placeholder:
        RunPageScript(QStringLiteral(
            "document.write('<p align=\"center\"><font color=\"#cccccc\">loading\u2026\u2026</font></p>')"));
        RunPageScript(QStringLiteral("document.body.style.backgroundColor='#0e0905';"));
        RunPageScript(QStringLiteral("document.body.scroll='no';"));
        FirstBlankPending = false;
        break;
    case NavigateCompleteRule::Channel1GameName:
        if (velmora::isLoadableGameAddress(address))
            handOff({Page::Stop, false, false}, NavigationRequest::get(address));
        break;
    case NavigateCompleteRule::LoadGamePrefix: {
        const QString gameAddress = velmora::cutGameAddress(address);
        if (velmora::isLoadableGameAddress(gameAddress))
            handOff({Page::BlankThenStop, false, false}, NavigationRequest::get(gameAddress));
        break;
    }
    case NavigateCompleteRule::None: break;
    }
}
