#include "game/GameForm.h"

#include "base/RefreshTarget.h"
#include "browser/WebBrowser.h"
#include "controls/MyImage.h"
#include "controls/WindowPicture.h"
#include "game/GameRules.h"
#include "resources/Pictures.h"
#include "system/MemoryTrim.h"

#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>

using namespace velmora;
using namespace velmora::game;

namespace {

const QColor kMaroon(0x80, 0x00, 0x00);         // title bar
const QColor kBehindPage(0x00, 0x00, 0x00);     // the form's clInfoText
const QColor kPageTitleText(0xFF, 0xFF, 0xE1);  // the form's clInfoBk

QImage picture(const char* path)
{
    return QImage(QString::fromLatin1(path));
}

void fill(QWidget* w, const QColor& colour)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, colour);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

QFont formFont()
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    return font;
}

// The page-side half of a completed document: scroll bars, body border and
// title, read late-bound in one pass. Yields null for a non-HTML document.
QString documentCompleteScript(bool hideScrollBars)
{
    QString script = QStringLiteral("(function () {\n  var d = document;\n");
    if (hideScrollBars) {
        script += QStringLiteral(
            "  var mode = d.compatMode;\n"
            "  var root = (typeof mode === 'string' && mode.toLowerCase() === 'css1compat')\n"
            "      ? d.documentElement : d.body;\n"
            "  if (root && root.style) root.style.overflow = 'hidden';\n");
    }
    script += QStringLiteral(
        "  if (typeof HTMLDocument === 'undefined' || !(d instanceof HTMLDocument)) return null;\n"
        "  var body = d.body;\n"
        "  if (body && body.style) { body.style.border = 'none'; body.style.borderWidth = ''; }\n"
        "  return '' + d.title;\n"
        "})();");
    return script;
}

}  // namespace

TForm2::TForm2(QWidget* owner) : QWidget(owner, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Velmora"));
    setWindowIcon(pictures::appIcon());
    setMinimumSize(kMinWidth, kMinHeight);
    fill(this, Qt::black);
    setFont(formFont());
    // Hovering the 2-pixel frame shows the resize cursors.
    setMouseTracking(true);
    resize(1000, 620);

    CreateComponents();

    SystemTrayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    LastTitlePaintTick = 0;
    GameLoaded = false;

    FormCreate(this);
}

TForm2::~TForm2()
{
    // The children outlive this part of the object: nothing may call back into it.
    Panel1->removeEventFilter(this);
}

void TForm2::CreateComponents()
{
    m_titleTexture = picture(pictures::kTitleTexture);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    fill(Panel1, kMaroon);
    Panel1->setCursor(Qt::ArrowCursor);
    Panel1->installEventFilter(this);

    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    fill(Panel2, kBehindPage);
    Panel2->setCursor(Qt::ArrowCursor);
    Panel2->setAttribute(Qt::WA_NoMousePropagation);

    WebBrowser1 = new WebBrowser(Panel2);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    WebBrowser1->setGeometry(0, 0, 996, 586);
    connect(WebBrowser1, &WebBrowser::OnDocumentComplete, this, &TForm2::WebBrowser1DocumentComplete);
    connect(WebBrowser1, &WebBrowser::OnDownloadComplete, this, &TForm2::WebBrowser1DownloadComplete);
    connect(WebBrowser1, &WebBrowser::OnNewWindow, this,
            [this](WebBrowser*, const QString& url) { emit newWindowRequested(url); });
    WebBrowser1->AllowGamePowers(true);
    connect(WebBrowser1, &WebBrowser::OnFullScreenRequest, this, &TForm2::WebBrowser1FullScreenRequest);
    connect(WebBrowser1, &WebBrowser::OnCloseRequest, this, &TForm2::WebBrowser1CloseRequest);
    WebBrowser1->SetReloadAction([this] { RefreshGame(); });

    // Presses on the button block and on the logo block neither move the
    // window nor reach the title bar's double-click.
    Panel3 = new QWidget(Panel1);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    fill(Panel3, kMaroon);
    Panel3->setAttribute(Qt::WA_NoMousePropagation);

    Panel4 = new QWidget(Panel1);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    fill(Panel4, kMaroon);
    Panel4->setAttribute(Qt::WA_NoMousePropagation);
    Panel4->setGeometry(0, 0, 273, 30);

    // Stacking inside Panel4: strip, then logo over it, then the title.
    Image2 = new QLabel(Panel4);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(136, 0, 137, 30);
    Image2->setScaledContents(true);
    Image2->setPixmap(QPixmap::fromImage(picture(pictures::kTitleStrip)));

    Image1 = new QLabel(Panel4);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, 146, 30);
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1->setPixmap(pictures::forScreen(picture(pictures::kLogo), pictures::kLogo, devicePixelRatioF()));

    Label1 = new QLabel(Panel4);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setTextFormat(Qt::PlainText);  // page titles are text, never markup
    Label1->setFont(formFont());
    {
        QPalette pal = Label1->palette();
        pal.setColor(QPalette::WindowText, kPageTitleText);
        Label1->setPalette(pal);
    }
    Label1->setText(QStringLiteral("   "));
    Label1->move(152, 8);
    Label1->adjustSize();

    auto button = [this](int x, const QImage& normal, const QImage& over, const QImage& down, const char* name,
                         void (TForm2::*handler)(QObject*)) {
        auto* b = new TGraphicControl1(Panel3);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(x, 0, 30, 30);
        b->SetSkinNormal(normal);
        b->SetSkinOver(over);
        b->SetSkinDown(down);
        b->OnClick = [this, handler](QObject* sender) { (this->*handler)(sender); };
        return b;
    };
    GraphicControl11 = button(93, picture(pictures::kGameCloseNormal), picture(pictures::kGameCloseOver),
                              picture(pictures::kGameCloseDown), "GraphicControl11", &TForm2::GraphicControl11Click);
    GraphicControl12 = button(62, picture(pictures::kMaximizeNormal), picture(pictures::kMaximizeOver),
                              picture(pictures::kMaximizeDown), "GraphicControl12", &TForm2::GraphicControl12Click);
    GraphicControl13 = button(31, picture(pictures::kMinimizeNormal), picture(pictures::kMinimizeOver),
                              picture(pictures::kMinimizeDown), "GraphicControl13", &TForm2::GraphicControl13Click);
    GraphicControl14 = button(0, picture(pictures::kMenuNormal), picture(pictures::kMenuOver),
                              picture(pictures::kMenuDown), "GraphicControl14", &TForm2::GraphicControl14Click);
    GraphicControl15 = button(62, picture(pictures::kRestoreNormal), picture(pictures::kRestoreOver),
                              picture(pictures::kRestoreDown), "GraphicControl15", &TForm2::GraphicControl15Click);

    // The menu only shows the hot keys; the message hook handles them, so
    // the actions carry no shortcut of their own.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    auto item = [this](QMenu* menu, const QString& caption, const char* name, void (TForm2::*handler)(QObject*)) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, [this, a, handler] { (this->*handler)(a); });
        return a;
    };
    N1 = item(PopupMenu1, QStringLiteral("刷新\tF5"), "N1", &TForm2::N1Click);
    N2 = item(PopupMenu1, QStringLiteral("隐藏/显示\tF9"), "N2", &TForm2::N2Click);
    N3 = item(PopupMenu1, QStringLiteral("清理缓存"), "N3", &TForm2::N3Click);
    N4 = item(PopupMenu1, QStringLiteral("重置窗口"), "N4", &TForm2::N4Click);
    N5 = item(PopupMenu1, QStringLiteral("退出"), "N5", &TForm2::N5Click);

    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    N6 = item(PopupMenu2, QStringLiteral("退出"), "N6", &TForm2::N6Click);
    N7 = item(PopupMenu2, QStringLiteral("打开"), "N7", &TForm2::N7Click);

    TrayIcon1 = new QSystemTrayIcon(this);
    TrayIcon1->setObjectName(QStringLiteral("TrayIcon1"));
    TrayIcon1->setIcon(QIcon(QPixmap::fromImage(picture(pictures::kTrayIcon))));
    TrayIcon1->setContextMenu(PopupMenu2);
    connect(TrayIcon1, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            TrayIcon1Click(TrayIcon1);
    });
}

void TForm2::FormCreate(QObject* Sender)
{
    FillsWorkArea = false;
    // Read once: later changes of the display or the taskbar are not followed.
    // The screen the window opens on is known only at the hand-off, which
    // reads that screen's work area instead (SetHomeScreen).
    ReadWorkArea(QGuiApplication::primaryScreen());
    RestoreFactor = 0.8f;
    resize(ScaledExtent(WorkAreaWidth, RestoreFactor), ScaledExtent(WorkAreaHeight, RestoreFactor));
    LayoutPanels();
    FormResize(this);
    GraphicControl15->hide();
    // Hidden until the game has loaded. Its blank page waits for PreparePage:
    // opened now, its page process would compete with the login page's.
    WebBrowser1->setVisible(false);
}

void TForm2::ReadWorkArea(QScreen* screen)
{
    m_homeScreen = screen;
    const QRect workArea = screen ? screen->availableGeometry() : QRect(0, 0, kMinWidth, kMinHeight);
    WorkAreaWidth = workArea.width();
    WorkAreaHeight = workArea.height();
    // The window modes measure from the screen's own corner: 0, 0 on a single
    // screen, the second screen's corner there.
    m_screenOrigin = screen ? screen->geometry().topLeft() : QPoint(0, 0);
}

void TForm2::SetHomeScreen(QScreen* screen)
{
    // Only the first opening picks the screen; later the window stays where
    // the player has it.
    if (m_placed || !screen || screen == m_homeScreen)
        return;
    ReadWorkArea(screen);
    resize(ScaledExtent(WorkAreaWidth, RestoreFactor), ScaledExtent(WorkAreaHeight, RestoreFactor));
}

void TForm2::PreparePage(bool startProcess)
{
    // Whatever the browser was already asked to load goes first: a blank page
    // now would cancel it.
    if (GameLoaded || !WebBrowser1->CurrentAddress().isEmpty() || WebBrowser1->Busy())
        return;
    if (startProcess)
        WebBrowser1->Navigate(QStringLiteral("about:blank"));
    // The window exists on the display from now on, hidden, with its picture
    // memory: showing it at the hand-off then only maps it, and the game's
    // load does not wait for a first paint that makes and touches that memory.
    // Touched on another core: a login page sending its form now would wait.
    m_pictureTouched = velmora::touchWindowPicture(this);
}

bool TForm2::TakeLoginPage(WebBrowser* launcherPage)
{
    if (GameLoaded || !launcherPage || !WebBrowser1->CurrentAddress().isEmpty() || WebBrowser1->Busy())
        return false;
    WebBrowser1->TakePage(*launcherPage);
    return true;
}

void TForm2::waitForPicture()
{
    // The picture is painted into, or made anew, only once it has been touched.
    if (m_pictureTouched.valid())
        m_pictureTouched.get();
}

void TForm2::renewGamePage()
{
    // A later game starts in a page process of its own: one page process
    // that ran game after game would keep growing with each of them.
    if (GameLoaded)
        WebBrowser1->RenewPage();
}

void TForm2::giveBackFreedMemory()
{
    // A hand-off frees the pages and frames of the one before it; the C
    // library keeps such memory for later unless asked to give it back.
    if (m_trimScheduled)
        return;
    m_trimScheduled = true;
    QTimer::singleShot(2000, this, [this] {
        m_trimScheduled = false;
        velmora::sys::giveBackFreedMemory();
    });
}

void TForm2::LayoutPanels()
{
    const int w = width();
    const int h = height();
    if (m_pageFullScreen) {
        Panel2->setGeometry(0, 0, w, h);
        return;
    }
    Panel1->setGeometry(2, 2, w - 4, kTitleBarHeight);
    Panel2->setGeometry(2, 2 + kTitleBarHeight, w - 4, h - 4 - kTitleBarHeight);
    // Aligned right inside the title bar's 5-pixel right padding.
    Panel3->setGeometry(Panel1->width() - 5 - 124, 0, 124, kTitleBarHeight);
    PlaceTitleNotice();
}

void TForm2::LoadGameRequest(int channel, const NavigationRequest& request)
{
    InstallHook();
    GameChannel = channel;
    renewGamePage();
    GameLoaded = true;
    GameAddress = request.url;
    WebBrowser1->Navigate(request);
    ApplyLoadOptions(GameChannel, request.url);
}

void TForm2::ApplyLoadOptions(int channel, const QString& url)
{
    // Options only ever switch on: a later load without them undoes nothing.
    const LoadOptions options = LoadOptionsFor(channel, url);
    if (options.hideTitle)
        Label1->hide();
    if (options.fillWorkArea)
        SetWindowMode(1);
}

void TForm2::RefreshGame()
{
    const QString target = RefreshTarget(WebBrowser1->LocationURL(), GameAddress);
    // A plain navigation: post data and headers of the first request are not sent again.
    if (!target.isEmpty())
        WebBrowser1->Navigate(target);
}

void TForm2::WebBrowser1DocumentComplete(WebBrowser* Sender, const QString& url)
{
    if (!GameLoaded)
        return;  // the blank page of start-up
    giveBackFreedMemory();
    emit gamePageLoaded();
    WebBrowser1->setVisible(true);
    const QString script = documentCompleteScript(!WebBrowser1->Busy());
    WebBrowser1->FocusPage();
    QPointer<QLabel> label(Label1);
    WebBrowser1->RunScript(script, [label](const QVariant& title) {
        if (!label || title.typeId() != QMetaType::QString)
            return;
        label->setText(title.toString());
        label->adjustSize();
    });
}

void TForm2::WebBrowser1DownloadComplete(WebBrowser* Sender)
{
    if (GameLoaded)
        FitBrowser();
}

void TForm2::SetWindowMode(int mode)
{
    const ModeResult result = WindowModeBounds(mode, FillsWorkArea, WorkAreaWidth, WorkAreaHeight, RestoreFactor);
    if (result.changesBounds) {
        FillsWorkArea = result.fillsWorkArea;
        const WindowRect& b = result.bounds;
        setGeometry(m_screenOrigin.x() + b.left, m_screenOrigin.y() + b.top, b.width, b.height);
        m_placed = true;
        LayoutPanels();
    }
    GraphicControl12->setVisible(!FillsWorkArea);
    GraphicControl15->setVisible(FillsWorkArea);
    WebBrowser1->resize(Panel2->width() + 6, Panel2->height() + 6);
}

void TForm2::FitBrowser()
{
    if (m_pageFullScreen) {
        WebBrowser1->setGeometry(Panel2->rect());
        return;
    }
    // 3 pixels beyond every edge of the panel, which clips the page's own frame.
    WebBrowser1->setGeometry(-3, -3, Panel2->width() + 6, Panel2->height() + 6);
}

void TForm2::showEvent(QShowEvent* event)
{
    waitForPicture();
    // Centred on its screen the first time it is shown, unless a window mode
    // has placed it already.
    if (!m_placed) {
        m_placed = true;
        const QScreen* screen = m_homeScreen ? m_homeScreen.data() : QGuiApplication::primaryScreen();
        if (screen) {
            const QRect s = screen->geometry();
            move(s.x() + (s.width() - width()) / 2, s.y() + (s.height() - height()) / 2);
        }
    }
    QWidget::showEvent(event);
}

void TForm2::resizeEvent(QResizeEvent* event)
{
    waitForPicture();
    QWidget::resizeEvent(event);
    LayoutPanels();
    FormResize(this);
}

void TForm2::FormResize(QObject* Sender)
{
    update();
    FitBrowser();
}

void TForm2::GraphicControl12Click(QObject* Sender)
{
    SetWindowMode(1);
}

void TForm2::GraphicControl13Click(QObject* Sender)
{
    // Minimised to the taskbar button; the window mode stays.
    Minimize();
}

void TForm2::GraphicControl15Click(QObject* Sender)
{
    SetWindowMode(0);
}
