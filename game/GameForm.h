#pragma once

#include "base/MessageHook.h"
#include "browser/NavigationRequest.h"
#include "controls/FramelessDrag.h"

#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>
#include <future>

class QAction;
class QDialog;
class QLabel;
class QMenu;
class QScreen;
class QSystemTrayIcon;
class QTimer;
class TGraphicControl1;

namespace velmora {
class WebBrowser;
}

// The game window: a borderless, resizable top-level window with its own
// textured title bar, an embedded browser for the game page, a window menu,
// the hot keys F5 and F9, a tray icon and the exit confirmation.
//
// Components, by the names partners and the form data use:
//   Panel1            the title bar (texture painted over maroon)
//   Panel4            its left block: Image1 the logo, Image2 the strip, Label1 the page title
//   Panel3            its button block: GraphicControl14 menu, GraphicControl13 minimise,
//                     GraphicControl12 maximise / GraphicControl15 restore, GraphicControl11 close
//   Panel2            holds WebBrowser1, the game page
//   PopupMenu1        the window menu: N1 refresh (F5), N2 hide/show (F9), N3 clean the cache,
//                     N4 reset the window, N5 exit
//   TrayIcon1         the tray icon; PopupMenu2 its menu: N6 exit, N7 open
class TForm2 : public QWidget {
    Q_OBJECT
public:
    explicit TForm2(QWidget* owner = nullptr);
    ~TForm2() override;

    // --- components ---
    QWidget* Panel1 = nullptr;  // title bar
    QWidget* Panel2 = nullptr;  // holds the browser
    velmora::WebBrowser* WebBrowser1 = nullptr;
    TGraphicControl1* GraphicControl11 = nullptr;  // close
    TGraphicControl1* GraphicControl12 = nullptr;  // maximise
    QWidget* Panel3 = nullptr;                     // title-bar buttons
    QMenu* PopupMenu1 = nullptr;                   // window menu
    QAction* N1 = nullptr;
    QAction* N2 = nullptr;
    QAction* N3 = nullptr;
    QAction* N4 = nullptr;
    QAction* N5 = nullptr;
    TGraphicControl1* GraphicControl13 = nullptr;  // minimise
    QSystemTrayIcon* TrayIcon1 = nullptr;
    QMenu* PopupMenu2 = nullptr;  // tray menu
    QAction* N6 = nullptr;
    QAction* N7 = nullptr;
    TGraphicControl1* GraphicControl14 = nullptr;  // window menu
    TGraphicControl1* GraphicControl15 = nullptr;  // restore
    QLabel* Image1 = nullptr;                      // logo
    QWidget* Panel4 = nullptr;                     // left part of the title bar
    QLabel* Label1 = nullptr;                      // page title
    QLabel* Image2 = nullptr;                      // strip behind the page title

    // --- state ---
    quint32 LastTitlePaintTick = 0;
    bool FillsWorkArea = false;
    bool GameLoaded = false;
    int WorkAreaWidth = 0;
    int WorkAreaHeight = 0;
    float RestoreFactor = 0.8f;
    int GameChannel = 0;
    // The address of the game last loaded: what F5 goes back to from a dead end.
    QString GameAddress;

    // The cache-cleaner dialog opened by "清理缓存"; set by the application.
    QDialog* CacheCleaner = nullptr;
    // Whether the desktop offers a tray to hide into; without one, hiding
    // minimises instead so the window cannot be stranded.
    std::function<bool()> SystemTrayAvailable;

    // --- operations ---
    void FormCreate(QObject* Sender);
    // Loads the game with the whole request the login page sent (or a plain
    // address), for the channel's options.
    void LoadGameRequest(int channel, const velmora::NavigationRequest& request);
    virtual void RefreshGame();
    void SetWindowMode(int mode);
    void FitBrowser();
    void ConfirmExit();
    // Readies the window's picture for the hand-off while no game has been
    // loaded; with startProcess, also the game browser's page process, on a
    // blank page, so that a hand-off that brings no page of its own does not
    // wait for one.
    void PreparePage(bool startProcess);
    // The first hand-off's page: the launcher's, taken as it is, its process
    // already up, for the game to load in. False once the window has a page
    // of its own (a game, or a blank page started for one).
    bool TakeLoginPage(velmora::WebBrowser* launcherPage);
    // The screen the window opens on (the launcher's, at the hand-off): its
    // work area sizes and places the window from then on. Only before the
    // window is first placed.
    void SetHomeScreen(QScreen* screen);

    // The application's message hook while the game runs.
    void AEMessage(velmora::MSG& msg, bool& handled);

    // --- event handlers ---
    void WebBrowser1DocumentComplete(velmora::WebBrowser* Sender, const QString& url);
    // The form's name for the event raised whenever a load ends, whatever its outcome.
    void WebBrowser1DownloadComplete(velmora::WebBrowser* Sender);
    // The page takes the whole screen (title bar hidden) or gives it back.
    void WebBrowser1FullScreenRequest(velmora::WebBrowser* Sender, bool on);
    // The page's window.close(): the exit question, as the close button asks
    // it, but with No as its default answer.
    void WebBrowser1CloseRequest(velmora::WebBrowser* Sender);
    void Panel1MouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void Panel1DblClick(QObject* Sender);
    void Panel1Enter(QObject* Sender);
    void FormResize(QObject* Sender);
    void GraphicControl11Click(QObject* Sender);
    void GraphicControl12Click(QObject* Sender);
    void GraphicControl13Click(QObject* Sender);
    void GraphicControl14Click(QObject* Sender);
    void GraphicControl15Click(QObject* Sender);
    void N1Click(QObject* Sender);
    void N2Click(QObject* Sender);
    void N3Click(QObject* Sender);
    void N4Click(QObject* Sender);
    void N5Click(QObject* Sender);
    void N6Click(QObject* Sender);
    void N7Click(QObject* Sender);
    void TrayIcon1Click(QObject* Sender);

    // Hides the window to the tray (or minimises it where there is no tray),
    // and brings it back; F9 and the menus share these.
    void HideToTray();
    void ShowFromTray();
    // Asks the window system to minimise the window; where it does not
    // within a moment, the window stays as it is, its page drawn, and says so
    // in a short notice in the title bar.
    void Minimize();
    // A short line in the title bar that goes away by itself.
    void ShowTitleNotice(const QString& text);
    // Whether the window is away in the tray (or minimised in its stead).
    bool IsInTray() const;
    // Whether a move or resize by the frame or title bar is being driven by
    // the window itself (the window system did not take it over).
    bool ManualDragActive() const { return m_drag.active(); }

signals:
    // The window has closed for good: the process is to end (the application
    // tears its pages down before their profile). Unconnected, the window
    // ends the event loop itself.
    void endRequested();
    // The game page asked for a new window with this address; the window
    // never hosts it.
    void newWindowRequested(const QString& url);
    // A page of the game has loaded in the window.
    void gamePageLoaded();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void CreateComponents();
    void LayoutPanels();
    void ReadWorkArea(QScreen* screen);
    void PlaceTitleNotice();
    void AskToMinimize(const QString& refusal, int attempt);
    void renewGamePage();
    void giveBackFreedMemory();
    void ApplyLoadOptions(int channel, const QString& url);
    void InstallHook();
    // The exit question; true: Yes. Enter gives the default answer.
    bool AskExit(bool yesByDefault = true);
    // The ending: stop the page, close the window, end the process (code 0).
    void EndGame();
    void BeginEnding();
    void FinishEnding();
    void PaintTitleBar();
    bool TrayAvailable() const;

    velmora::FrameHit frameHitAt(QPoint globalPos) const;

    velmora::FramelessDrag m_drag{this};

    bool m_placed = false;  // bounds set by code or the first show
    bool m_ending = false;  // our own close on the way out
    bool m_minimizedForTray = false;
    bool m_minimizeAsked = false;   // the window system has yet to answer a minimise request
    int m_minimizeRequest = 0;      // which request that is
    bool m_trimScheduled = false;   // freed memory goes back to the system shortly
    bool m_pageFullScreen = false;  // the page has the whole screen
    QRect m_beforeFullScreen;
    QLabel* m_titleNotice = nullptr;
    QTimer* m_titleNoticeTimer = nullptr;
    QPointer<QScreen> m_homeScreen;  // whose work area the window modes use
    QPoint m_screenOrigin;           // that screen's top-left corner
    QImage m_titleTexture;
    // The hidden window's picture memory, made ready on another core.
    std::future<void> m_pictureTouched;
    void waitForPicture();
};
