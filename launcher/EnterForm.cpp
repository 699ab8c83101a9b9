#include "launcher/EnterForm.h"

#include "app/BuildChannel.h"
#include "app/Forms.h"
#include "browser/WebBrowser.h"
#include "channels/ChannelTable.h"
#include "controls/MyImage.h"
#include "controls/WindowPicture.h"
#include "game/GameForm.h"
#include "launcher/LauncherRules.h"
#include "resources/Pictures.h"
#include "system/AdapterAddress.h"
#include "system/DesktopShortcut.h"

#include <QApplication>
#include <QBitmap>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFrame>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include <future>

TForm1* Form1 = nullptr;
int ChannelNo = 0;
bool FirstBlankPending = true;
bool GameHandedOff = false;

using velmora::WebBrowser;

namespace {

constexpr int kClientWidth = 1134;
constexpr int kClientHeight = 691;
const QColor clCream(255, 251, 240);
const QColor clActiveCaption(153, 180, 209);
const QColor clBtnText(0, 0, 0);

const QString kBackgroundScript = QStringLiteral("document.body.style.backgroundColor='#0e0905';");

QFrame* makePanel(QWidget* parent, const QRect& place, const QColor& colour)
{
    auto* panel = new QFrame(parent);
    panel->setFrameShape(QFrame::NoFrame);
    panel->setGeometry(place);
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, colour);
    panel->setPalette(palette);
    // Presses on the panels stay with them: only the skin moves the window.
    panel->setAttribute(Qt::WA_NoMousePropagation);
    return panel;
}

// The launcher's pictures, decoded away from the main thread.
struct LauncherPictures {
    QImage background;  // stretched to the window
    QHash<QString, QImage> skins;

    QImage skin(const char* path) const { return skins.value(QString::fromLatin1(path)); }
};

LauncherPictures decodeLauncherPictures()
{
    namespace pic = velmora::pictures;
    LauncherPictures out;
    // The background keeps its hard edges when stretched: its transparent
    // pixels are the window's holes.
    out.background = QImage(QString::fromLatin1(pic::kBackground))
                         .convertToFormat(QImage::Format_ARGB32)
                         .scaled(kClientWidth, kClientHeight, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    for (const char* path : {pic::kCloseNormal, pic::kCloseOver, pic::kCloseDown, pic::kSiteNormal, pic::kSiteOver,
                             pic::kSiteDown, pic::kTopUpNormal, pic::kTopUpOver, pic::kTopUpDown,
                             pic::kServiceNormal, pic::kServiceOver, pic::kServiceDown, pic::kForumNormal,
                             pic::kForumOver, pic::kForumDown})
        out.skins.insert(QString::fromLatin1(path), QImage(QString::fromLatin1(path)));
    return out;
}

TGraphicControl1* makeButton(QWidget* panel, const QSize& size, const LauncherPictures& pictures,
                             const char* normal, const char* over, const char* down)
{
    auto* button = new TGraphicControl1(panel);
    button->setGeometry(QRect(QPoint(0, 0), size));
    button->SetSkinNormal(pictures.skin(normal));
    button->SetSkinOver(pictures.skin(over));
    button->SetSkinDown(pictures.skin(down));
    return button;
}

}  // namespace

TForm1::TForm1(QWidget* owner) : QWidget(owner, Qt::Window | Qt::FramelessWindowHint)
{
    namespace pic = velmora::pictures;
    // Decoded on another core while the engine starts up below.
    std::future<LauncherPictures> decoding = std::async(std::launch::async, decodeLauncherPictures);
    setWindowTitle(QStringLiteral("Velmora"));
    setWindowIcon(velmora::pictures::appIcon());
    resize(kClientWidth, kClientHeight);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    setFont(font);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::blue);
    setPalette(palette);

    Image1 = new QLabel(this);
    Image1->setGeometry(0, 0, kClientWidth, kClientHeight);

    Panel1 = makePanel(this, QRect(370, 195, 675, 360), Qt::black);
    WebBrowser1 = new WebBrowser(Panel1);
    WebBrowser1->setGeometry(-3, -2, 681, 366);
    // Only now: the engine's view may have changed what kind of window it needs.
    std::future<void> pictureTouched = velmora::touchWindowPicture(this);

    const LauncherPictures pictures = decoding.get();
    m_background = pictures.background;
    Image1->setPixmap(QPixmap::fromImage(m_background));

    Panel_CloseBtn = makePanel(this, QRect(1050, 60, 36, 36), clActiveCaption);
    GraphicControl11 =
        makeButton(Panel_CloseBtn, QSize(36, 36), pictures, pic::kCloseNormal, pic::kCloseOver, pic::kCloseDown);
    Btn_YXGW_Panel = makePanel(this, QRect(370, 104, 130, 60), clBtnText);
    GraphicControl12 =
        makeButton(Btn_YXGW_Panel, QSize(130, 60), pictures, pic::kSiteNormal, pic::kSiteOver, pic::kSiteDown);
    Btn_KSCZ_Panel = makePanel(this, QRect(500, 104, 130, 60), clBtnText);
    GraphicControl13 =
        makeButton(Btn_KSCZ_Panel, QSize(130, 60), pictures, pic::kTopUpNormal, pic::kTopUpOver, pic::kTopUpDown);
    Panel2 = makePanel(this, QRect(785, 104, 130, 60), clBtnText);
    GraphicControl14 =
        makeButton(Panel2, QSize(130, 60), pictures, pic::kServiceNormal, pic::kServiceOver, pic::kServiceDown);
    Panel3 = makePanel(this, QRect(915, 104, 130, 60), clBtnText);
    GraphicControl15 =
        makeButton(Panel3, QSize(130, 60), pictures, pic::kForumNormal, pic::kForumOver, pic::kForumDown);

    Edit1 = new QLineEdit(this);
    Edit1->setGeometry(120, 584, 366, 21);
    Edit1->setAttribute(Qt::WA_NoMousePropagation);
    if (const velmora::ChannelRow* row28 = velmora::channelRow(28))
        Edit1->setText(QString::fromLatin1(row28->LoginUrl));
    Button1 = new QPushButton(QStringLiteral("起始页（GO）"), this);
    Button1->setGeometry(492, 582, 93, 25);
    Button1->setAttribute(Qt::WA_NoMousePropagation);

    Label1 = new QLabel(QStringLiteral(VELMORA_VERSION_LABEL), this);
    // Where the designed face is missing, a wider fallback must not cut the text.
    Label1->setGeometry(971, 582, std::max(80, Label1->fontMetrics().horizontalAdvance(Label1->text()) + 1), 13);
    Label1->setAttribute(Qt::WA_TranslucentBackground);
    QPalette labelPalette = Label1->palette();
    labelPalette.setColor(QPalette::WindowText, clCream);
    Label1->setPalette(labelPalette);

    setTabOrder(Panel1, Panel_CloseBtn);
    setTabOrder(Panel_CloseBtn, Btn_YXGW_Panel);
    setTabOrder(Btn_YXGW_Panel, Btn_KSCZ_Panel);
    setTabOrder(Btn_KSCZ_Panel, Panel2);
    setTabOrder(Panel2, Panel3);
    setTabOrder(Panel3, Edit1);
    setTabOrder(Edit1, Button1);

    GraphicControl11->OnClick = [this](QObject* s) { GraphicControl11Click(s); };
    GraphicControl12->OnClick = [this](QObject* s) { GraphicControl1Click(s); };
    GraphicControl13->OnClick = [this](QObject* s) { GraphicControl13Click(s); };
    GraphicControl14->OnClick = [this](QObject* s) { GraphicControl14Click(s); };
    GraphicControl15->OnClick = [this](QObject* s) { GraphicControl15Click(s); };
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(Button1); });

    WebBrowser1->OnBeforeNavigate2 = [this](WebBrowser* s, QString& url, QVariant& flags, QVariant& target,
                                            QVariant& postData, QVariant& headers, bool& cancel) {
        WebBrowser1BeforeNavigate2(s, url, flags, target, postData, headers, cancel);
    };
    WebBrowser1->OnNavigateComplete2 = [this](WebBrowser* s, const QString& url) {
        WebBrowser1NavigateComplete2(s, url);
    };
    WebBrowser1->OnDocumentComplete = [this](WebBrowser* s, const QString& url) {
        WebBrowser1DocumentComplete(s, url);
    };
    WebBrowser1->OnDownloadComplete = [this](WebBrowser* s) { WebBrowser1DownloadComplete(s); };
    WebBrowser1->OnTitleChange = [this](WebBrowser* s, const QString& text) { WebBrowser1TitleChange(s, text); };
    WebBrowser1->OnNewWindow = [this](WebBrowser*, const QString& url) { openNewWindow(url); };

    // The build's partner configuration, fixed before the creation handler.
    ChannelNo = velmora::kBuildChannel;
    FirstBlankPending = true;
    GameHandedOff = false;

    FormCreate(this);

    updateShape();
    // The label keeps its own copy; the shape is made once.
    m_background = QImage();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    move(screen.x() + (screen.width() - width()) / 2, screen.y() + (screen.height() - height()) / 2);
    pictureTouched.get();
    show();
}

TForm1::~TForm1() = default;

void TForm1::FormCreate(QObject*)
{
    velmora::MessageHook::setOnMessage([this](velmora::MSG& msg, bool& handled) { AEMessage(msg, handled); });
    WebBrowser1->Navigate(QStringLiteral("about:blank"));
    Edit1->hide();
    Button1->hide();
    if (ChannelNo == 0) {
        WebBrowser1->Navigate(QStringLiteral("about:blank"));
        Edit1->show();
        Button1->show();
    } else if (const velmora::ChannelRow* row = velmora::channelRow(ChannelNo)) {
        QString address = QString::fromLatin1(row->LoginUrl);
        // This partner recognises the machine by its adapter address.
        if (ChannelNo == 17)
            address += GetOneMacText();
        WebBrowser1->Navigate(address);
    }
    if (ChannelNo != 40)
        CreateShortcut();
}

QString TForm1::GetOneMac(quint8 lana)
{
    return QString::fromStdString(velmora::sys::GetOneMac(lana));
}

QString TForm1::GetOneMacText()
{
    return QString::fromStdString(velmora::sys::AdapterText());
}

void TForm1::CreateShortcut()
{
    // The icon the launcher file shows lies beside the program when installed.
    const QString icon = QCoreApplication::applicationDirPath() + QStringLiteral("/velmora.png");
    velmora::sys::CreateDesktopShortcut(QFileInfo::exists(icon) ? std::filesystem::path(icon.toStdString())
                                                                : std::filesystem::path());
}

void TForm1::updateShape()
{
    QRegion shape(QBitmap::fromImage(m_background.createAlphaMask()));
    for (QWidget* child : {static_cast<QWidget*>(Panel1), static_cast<QWidget*>(Panel_CloseBtn),
                           static_cast<QWidget*>(Btn_YXGW_Panel), static_cast<QWidget*>(Btn_KSCZ_Panel),
                           static_cast<QWidget*>(Panel2), static_cast<QWidget*>(Panel3),
                           static_cast<QWidget*>(Label1), static_cast<QWidget*>(Edit1),
                           static_cast<QWidget*>(Button1)}) {
        if (!child->isHidden())
            shape += child->geometry();
    }
    setMask(shape);
}

void TForm1::Image1Click(QObject*) {}

void TForm1::Button1Click(QObject*)
{
    WebBrowser1->Navigate(Edit1->text());
}

void TForm1::RunPageScript(const QString& script)
{
    WebBrowser1->RunScript(script);
}

// ------------------------------------------------------------------ buttons

void TForm1::GraphicControl11Click(QObject*)
{
    WebBrowser1->Stop();
    m_closing = true;
    close();
    if (EndProgram)
        EndProgram();
    else
        QCoreApplication::exit(0);
}

void TForm1::closeEvent(QCloseEvent* event)
{
    event->accept();
    if (m_closing)
        return;
    // Alt+F4 or the window system's close request ends the program like the
    // close button, instead of leaving it running without a window.
    m_closing = true;
    WebBrowser1->Stop();
    if (EndProgram)
        EndProgram();
    else
        QCoreApplication::exit(0);
}

namespace {
void runLink(TForm1* form, velmora::LinkColumn column)
{
    if (const char* cell = velmora::linkScript(ChannelNo, column))
        form->RunPageScript(QString::fromLatin1(cell));
}
}  // namespace

void TForm1::GraphicControl1Click(QObject*) { runLink(this, velmora::LinkColumn::Site); }
void TForm1::GraphicControl13Click(QObject*) { runLink(this, velmora::LinkColumn::TopUp); }
void TForm1::GraphicControl14Click(QObject*) { runLink(this, velmora::LinkColumn::Service); }
void TForm1::GraphicControl15Click(QObject*) { runLink(this, velmora::LinkColumn::Forum); }

void TForm1::openNewWindow(const QString& address)
{
    // A remote page may ask for any address: only web pages and the channel's
    // own links go to the player's browser or the scheme's own program.
    if (velmora::mayOpenExternally(address, ChannelNo))
        QDesktopServices::openUrl(QUrl(address));
}

// ----------------------------------------------------------------- hand-off

void TForm1::WebBrowser1BeforeNavigate2(QObject*, QString& URL, QVariant& Flags, QVariant& TargetFrameName,
                                        QVariant& PostData, QVariant& Headers, bool& Cancel)
{
    using velmora::BeforeNavigateRule;
    const QString address = URL;
    const BeforeNavigateRule rule = velmora::beforeNavigateRule(ChannelNo, address);
    if (rule == BeforeNavigateRule::None)
        return;
    const QString gameAddress =
        rule == BeforeNavigateRule::LoadGamePrefix ? velmora::cutGameAddress(address) : address;
    if (!velmora::isLoadableGameAddress(gameAddress)) {
        // Not a web address: the start of the game is refused, not handed on.
        Cancel = true;
        return;
    }
    switch (rule) {
    case BeforeNavigateRule::Channel1GameName:
        WebBrowser1->Stop();
        Cancel = true;
        GameHandedOff = true;
        Form2->show();
        hide();
        URL = address;
        Form2->LoadGameRequest(ChannelNo, URL, Flags, TargetFrameName, PostData, Headers);
        Form2->GameChannel = ChannelNo;
        break;
    case BeforeNavigateRule::Channel17ClientPc:
        WebBrowser1->Stop();
        WebBrowser1->Navigate(QStringLiteral("about:blank"));
        Cancel = true;
        GameHandedOff = true;
        Form2->show();
        hide();
        Form2->LoadGameUrl(ChannelNo, address);
        Form2->GameChannel = ChannelNo;
        break;
    case BeforeNavigateRule::LoadGamePrefix:
        WebBrowser1->Navigate(QStringLiteral("about:blank"));
        WebBrowser1->Stop();
        Cancel = true;
        GameHandedOff = true;
        hide();
        Form2->show();
        URL = gameAddress;
        Form2->LoadGameRequest(ChannelNo, URL, Flags, TargetFrameName, PostData, Headers);
        break;
    case BeforeNavigateRule::OpenMode:
        Cancel = true;
        GameHandedOff = true;
        WebBrowser1->Navigate(QStringLiteral("about:blank"));
        WebBrowser1->Stop();
        hide();
        Form2->show();
        Form2->LoadGameUrl(ChannelNo, address);
        break;
    case BeforeNavigateRule::None:
        break;
    }
}

void TForm1::WebBrowser1NavigateComplete2(QObject*, const QString& URL)
{
    using velmora::NavigateCompleteRule;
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
        if (!velmora::isLoadableGameAddress(address))
            break;
        WebBrowser1->Stop();
        hide();
        Form2->show();
        Form2->LoadGameUrl(ChannelNo, address);
        break;
    case NavigateCompleteRule::LoadGamePrefix: {
        const QString gameAddress = velmora::cutGameAddress(address);
        if (!velmora::isLoadableGameAddress(gameAddress))
            break;
        WebBrowser1->Navigate(QStringLiteral("about:blank"));
        WebBrowser1->Stop();
        hide();
        Form2->show();
        Form2->LoadGameUrl(ChannelNo, gameAddress);
        break;
    }
    case NavigateCompleteRule::None:
        break;
    }
}

// ------------------------------------------------------------ document events

void TForm1::WebBrowser1DocumentComplete(QObject*, const QString&)
{
    if (GameHandedOff || WebBrowser1->Busy())
        return;
    RunPageScript(kBackgroundScript);
    WebBrowser1->move(-3, WebBrowser1->y());
}

void TForm1::WebBrowser1DownloadComplete(QObject*)
{
    if (ChannelNo != 10 || WebBrowser1->Busy())
        return;
    RunPageScript(QStringLiteral(
        "(function(){var d=document;"
        "var root=String(d.compatMode).toLowerCase()==='css1compat'?d.documentElement:d.body;"
        "if(root&&root.style)root.style.overflow='hidden';})();"));
}

void TForm1::WebBrowser1TitleChange(QObject*, const QString&) {}

// -------------------------------------------------------------------- hook

void TForm1::AEMessage(velmora::MSG& msg, bool& handled)
{
    using namespace velmora;
    if (msg.message == WM_KEYDOWN && !(msg.lParam & 0x80000000u) && MessageHook::controlDown() &&
        msg.wParam == 0x4E)
        handled = true;
    switch (msg.message) {
    case WM_CONTEXTMENU:
    case WM_NCRBUTTONDOWN:
    case WM_NCRBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
        if (msg.hwnd && msg.hwnd != WebBrowser1 && WebBrowser1->isAncestorOf(msg.hwnd))
            handled = true;
        break;
    default:
        break;
    }
}

// --------------------------------------------------------- moving and sizing

void TForm1::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPoint p = event->globalPosition().toPoint();
    const int code = velmora::launcherHitTest(p.x(), p.y(), frameGeometry());
    Qt::Edges edges;
    if (code == velmora::HTRIGHT || code == velmora::HTBOTTOMRIGHT)
        edges |= Qt::RightEdge;
    if (code == velmora::HTBOTTOM || code == velmora::HTBOTTOMRIGHT)
        edges |= Qt::BottomEdge;
    bool systemDone = false;
    if (QWindow* window = windowHandle()) {
        if (code == velmora::HTCAPTION)
            systemDone = window->startSystemMove();
        else if (edges)
            systemDone = window->startSystemResize(edges);
    }
    if (!systemDone && code != velmora::HTNOWHERE) {
        m_dragCode = code;
        m_dragStart = p;
        m_dragGeometry = geometry();
    }
    event->accept();
}

void TForm1::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragCode)
        return;
    const QPoint delta = event->globalPosition().toPoint() - m_dragStart;
    QRect g = m_dragGeometry;
    if (m_dragCode == velmora::HTCAPTION) {
        g.moveTopLeft(g.topLeft() + delta);
    } else {
        if (m_dragCode != velmora::HTBOTTOM)
            g.setWidth(std::max(1, g.width() + delta.x()));
        if (m_dragCode != velmora::HTRIGHT)
            g.setHeight(std::max(1, g.height() + delta.y()));
    }
    setGeometry(g);
}

void TForm1::mouseReleaseEvent(QMouseEvent* event)
{
    m_dragCode = 0;
    QWidget::mouseReleaseEvent(event);
}
