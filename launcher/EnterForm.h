#pragma once

#include "base/MessageHook.h"
#include "browser/NavigationRequest.h"
#include "controls/FramelessDrag.h"

#include <QImage>
#include <QWidget>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class TGraphicControl1;
namespace velmora {
class WebBrowser;
namespace launcher {
struct LauncherPictures;
}
}  // namespace velmora

// The launcher: a borderless, colour-keyed skinned window that shows the
// channel's login page and asks for the game to start when the page starts it.
// It knows nothing of the game window: the hand-off is a request it emits.
//
// Components, by the names partners and the form data use:
//   Image1             the stretched background picture (the window's shape)
//   WebBrowser1        the login page, inside Panel1
//   Panel_CloseBtn     holds GraphicControl11, the close button
//   Btn_YXGW_Panel     holds GraphicControl12, the partner's site link
//   Btn_KSCZ_Panel     holds GraphicControl13, the top-up link
//   Panel2             holds GraphicControl14, the customer service link
//   Panel3             holds GraphicControl15, the forum link
//   Edit1, Button1     the address box and "GO" of the test mode (channel 0)
//   Label1             the version label
class TForm1 : public QWidget {
    Q_OBJECT
public:
    // channel: the partner channel this build serves.
    explicit TForm1(int channel, QWidget* owner = nullptr);
    ~TForm1() override;

    // Components, in the order of the form.
    QLabel* Image1 = nullptr;
    velmora::WebBrowser* WebBrowser1 = nullptr;
    QFrame* Panel1 = nullptr;
    QFrame* Panel_CloseBtn = nullptr;
    TGraphicControl1* GraphicControl11 = nullptr;
    TGraphicControl1* GraphicControl12 = nullptr;
    QFrame* Btn_YXGW_Panel = nullptr;
    QFrame* Btn_KSCZ_Panel = nullptr;
    TGraphicControl1* GraphicControl13 = nullptr;
    QFrame* Panel2 = nullptr;
    TGraphicControl1* GraphicControl14 = nullptr;
    QFrame* Panel3 = nullptr;
    TGraphicControl1* GraphicControl15 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* Button1 = nullptr;
    QLabel* Label1 = nullptr;

    // The partner channel, fixed before the creation handler runs.
    int ChannelNo = 0;
    // The first completed blank page still waits for the loading text.
    bool FirstBlankPending = true;
    // Set by every hand-off before a navigation starts; never cleared.
    bool GameHandedOff = false;

    // Handlers.
    void FormCreate(QObject* Sender);
    void Image1Click(QObject* Sender);  // deliberately empty: the picture does nothing
    void Button1Click(QObject* Sender);
    void GraphicControl11Click(QObject* Sender);
    void GraphicControl1Click(QObject* Sender);
    void GraphicControl13Click(QObject* Sender);
    void GraphicControl14Click(QObject* Sender);
    void GraphicControl15Click(QObject* Sender);
    void WebBrowser1BeforeNavigate2(QObject* Sender, velmora::NavigationRequest& request, bool& Cancel);
    void WebBrowser1NavigateComplete2(QObject* Sender, const QString& URL);
    void WebBrowser1DocumentComplete(QObject* Sender, const QString& URL);
    // The form's name for the event raised whenever a load ends, whatever its outcome.
    void WebBrowser1DownloadComplete(QObject* Sender);
    void WebBrowser1TitleChange(QObject* Sender, const QString& Text);  // deliberately empty
    void AEMessage(velmora::MSG& msg, bool& handled);

    // The adapter address of a NetBIOS adapter number as 12 hex digits, empty
    // when its status query fails.
    QString GetOneMac(quint8 lana);

    // Runs a script of the program in the page's own script context.
    void RunPageScript(const QString& script);

    // F5 and Ctrl+R: the page shown again while it is the login site's, the
    // channel's login page otherwise (a blank page, an error, a dead end).
    void RefreshLoginPage();

    // A page asked for a new window: web addresses and the channel's own link
    // addresses go to the player's browser or the scheme's program, nothing
    // else goes anywhere. Both windows' pages share this rule.
    void openNewWindow(const QString& address);

    // The game runs in page process gameProcess: the hidden launcher, left
    // with a blank page, ends its own page process (when another than the
    // game's). A login page kept loaded in the hidden launcher stays.
    void ReleaseHiddenPage(qint64 gameProcess);
    // Whether the hand-off keeps the login page loaded in the hidden launcher
    // (a page the game window cannot take): channel 1's.
    bool KeepsLoginPage() const;

signals:
    // The hand-off, in two steps whose order the channel decides: the game
    // window is to be shown, and the game is to be loaded with this request.
    void gameWindowWanted();
    void gameRequested(int channel, const velmora::NavigationRequest& request);
    // Before either, where the launcher's page goes away at the hand-off: the
    // game window may take it as it is (taken set), its process and all, and
    // load the game in it; the launcher is left with an empty page.
    void pageOffered(velmora::WebBrowser* page, bool& taken);
    // The first page other than a blank one has been loaded (or failed to).
    void loginPageLoaded();
    // The player closed the launcher: the program ends.
    void endRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct HandOff;
    void handOff(const HandOff& steps, const velmora::NavigationRequest& request);
    void createComponents(const velmora::launcher::LauncherPictures& pictures);
    void updateShape(const QImage& background);
    // The text channel 17's login address ends with.
    QString GetOneMacText();
    // The desktop shortcut, rewritten at every start.
    void CreateShortcut();
    void endProgram();
    void tellAboutProfile();

    velmora::FramelessDrag m_drag{this};
    bool m_closing = false;  // the close button's own close of the window
    bool m_loginPageSeen = false;
    QString m_loginAddress;  // the channel's login page as first loaded
};
