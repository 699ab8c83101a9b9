#pragma once

#include "app/MessageHook.h"

#include <QImage>
#include <QVariant>
#include <QWidget>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class TGraphicControl1;
namespace velmora {
class WebBrowser;
}

// The launcher: a borderless, colour-keyed skinned window that shows the
// channel's login page and hands the start of the game to the game window.
class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(QWidget* owner = nullptr);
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

    // Handlers.
    void FormCreate(QObject* Sender);
    void Image1Click(QObject* Sender);
    void Button1Click(QObject* Sender);
    void GraphicControl11Click(QObject* Sender);
    void GraphicControl1Click(QObject* Sender);
    void GraphicControl13Click(QObject* Sender);
    void GraphicControl14Click(QObject* Sender);
    void GraphicControl15Click(QObject* Sender);
    void WebBrowser1BeforeNavigate2(QObject* Sender, QString& URL, QVariant& Flags, QVariant& TargetFrameName,
                                    QVariant& PostData, QVariant& Headers, bool& Cancel);
    void WebBrowser1NavigateComplete2(QObject* Sender, const QString& URL);
    void WebBrowser1DocumentComplete(QObject* Sender, const QString& URL);
    void WebBrowser1DownloadComplete(QObject* Sender);
    void WebBrowser1TitleChange(QObject* Sender, const QString& Text);
    void AEMessage(velmora::MSG& msg, bool& handled);

    // The adapter address of a NetBIOS adapter number as 12 hex digits, empty
    // when its status query fails.
    QString GetOneMac(quint8 lana);

    // Runs a script of the program in the page's own script context.
    void RunPageScript(const QString& script);

    // Ends the program from the launcher (the close button's path).
    std::function<void()> EndProgram;

    // A page asked for a new window: web addresses and the channel's own link
    // addresses go to the player's browser or the scheme's program, nothing
    // else goes anywhere. Both windows' pages share this rule.
    void openNewWindow(const QString& address);

protected:
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void updateShape();
    // The text channel 17's login address ends with.
    QString GetOneMacText();
    // The desktop shortcut, rewritten at every start.
    void CreateShortcut();

    QImage m_background;  // stretched to the window, the source of its shape; freed once shaped
    // Manual move/size when the window system offers none.
    int m_dragCode = 0;
    bool m_closing = false;  // the close button's own close of the window
    QPoint m_dragStart;
    QRect m_dragGeometry;
};

// Launcher state that lives for the whole process.
extern TForm1* Form1;
extern int ChannelNo;
extern bool FirstBlankPending;
extern bool GameHandedOff;
