#include "launcher/EnterForm.h"

#include "browser/BrowserProfile.h"
#include "browser/WebBrowser.h"
#include "channels/ChannelQuirks.h"
#include "channels/ChannelTable.h"
#include "controls/MyImage.h"
#include "controls/WindowPicture.h"
#include "launcher/LauncherRules.h"
#include "launcher/LauncherSkin.h"
#include "resources/Pictures.h"
#include "system/AdapterAddress.h"
#include "system/DesktopShortcut.h"
#include "system/DisplayProbe.h"

#include <QBitmap>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>

#include <future>

using velmora::WebBrowser;
using namespace velmora::launcher;

namespace {

const QColor clCream(255, 251, 240);
const QColor clActiveCaption(153, 180, 209);
const QColor clBtnText(0, 0, 0);

}  // namespace

TForm1::TForm1(int channel, QWidget* owner) : QWidget(owner, Qt::Window | Qt::FramelessWindowHint)
{
    // Decoded on another core while the engine starts up below.
    std::future<LauncherPictures> decoding = std::async(std::launch::async, decodeLauncherPictures);
    setWindowTitle(QStringLiteral("Velmora"));
    setWindowIcon(velmora::pictures::appIcon());
    // Its own size only: a tiling window manager floats a window that cannot be resized.
    setFixedSize(kClientWidth, kClientHeight);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    setFont(font);
    // Where a compositor draws the desktop (XWayland's always does), the
    // corners are see-through pixels: it draws a window's X shape as black.
    // Elsewhere the shape alone cuts them out.
    if (velmora::sys::xDisplayComposites())
        setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(!testAttribute(Qt::WA_TranslucentBackground));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::blue);
    setPalette(palette);

    Image1 = new QLabel(this);
    Image1->setGeometry(0, 0, kClientWidth, kClientHeight);

    Panel1 = makePanel(this, QRect(370, 195, 675, 360), Qt::black);
    // Its first page is a blank one (the creation handler's): the login page
    // waits for nothing but the page process, which starts now.
    WebBrowser1 = new WebBrowser(Panel1, WebBrowser::Start::Blank);
    WebBrowser1->setGeometry(-3, -2, 681, 366);
    // Only now: the engine's view may have changed what kind of window it needs.
    std::future<void> pictureTouched = velmora::touchWindowPicture(this);

    const LauncherPictures pictures = decoding.get();
    Image1->setPixmap(velmora::pictures::forScreen(pictures.background, velmora::pictures::kBackground, devicePixelRatioF()));
    createComponents(pictures);

    // The build's partner configuration, fixed before the creation handler.
    ChannelNo = channel;
    FirstBlankPending = true;
    GameHandedOff = false;

    FormCreate(this);

    updateShape(pictures.background);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    move(screen.x() + (screen.width() - width()) / 2, screen.y() + (screen.height() - height()) / 2);
    pictureTouched.get();
    show();
    tellAboutProfile();
}

void TForm1::tellAboutProfile()
{
    // Said once, without holding up the login page: another client has the
    // usual profile, or the profile's folder cannot keep a new login.
    const QString notice =
        velmora::profileNotice(velmora::BrowserProfile::slot(), velmora::BrowserProfile::keepsNewLogins());
    if (notice.isEmpty())
        return;
    auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("提示"), notice, QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("ProfileNotice"));
    box->setModal(false);
    // No pointer to the box is kept, so it deletes itself when closed. If it is still open when
    // the launcher is destroyed, it goes as the launcher's child.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
}

TForm1::~TForm1() = default;

void TForm1::createComponents(const LauncherPictures& pictures)
{
    namespace pic = velmora::pictures;
    Panel_CloseBtn = makePanel(this, QRect(1050, 60, 36, 36), clActiveCaption);
    GraphicControl11 =
        makeSkinButton(Panel_CloseBtn, QSize(36, 36), pictures, pic::kCloseNormal, pic::kCloseOver, pic::kCloseDown);
    Btn_YXGW_Panel = makePanel(this, QRect(370, 104, 130, 60), clBtnText);
    GraphicControl12 =
        makeSkinButton(Btn_YXGW_Panel, QSize(130, 60), pictures, pic::kSiteNormal, pic::kSiteOver, pic::kSiteDown);
    Btn_KSCZ_Panel = makePanel(this, QRect(500, 104, 130, 60), clBtnText);
    GraphicControl13 =
        makeSkinButton(Btn_KSCZ_Panel, QSize(130, 60), pictures, pic::kTopUpNormal, pic::kTopUpOver, pic::kTopUpDown);
    Panel2 = makePanel(this, QRect(785, 104, 130, 60), clBtnText);
    GraphicControl14 =
        makeSkinButton(Panel2, QSize(130, 60), pictures, pic::kServiceNormal, pic::kServiceOver, pic::kServiceDown);
    Panel3 = makePanel(this, QRect(915, 104, 130, 60), clBtnText);
    GraphicControl15 =
        makeSkinButton(Panel3, QSize(130, 60), pictures, pic::kForumNormal, pic::kForumOver, pic::kForumDown);

    Edit1 = new QLineEdit(this);
    Edit1->setGeometry(120, 584, 366, 21);
    Edit1->setAttribute(Qt::WA_NoMousePropagation);
    if (const velmora::ChannelRow* row = velmora::channelRow(velmora::channels::kTestModeAddressRow))
        Edit1->setText(QString::fromLatin1(row->LoginUrl));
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

    connect(WebBrowser1, &WebBrowser::OnBeforeNavigate2, this, &TForm1::WebBrowser1BeforeNavigate2);
    connect(WebBrowser1, &WebBrowser::OnNavigateComplete2, this, &TForm1::WebBrowser1NavigateComplete2);
    connect(WebBrowser1, &WebBrowser::OnDocumentComplete, this, &TForm1::WebBrowser1DocumentComplete);
    connect(WebBrowser1, &WebBrowser::OnDownloadComplete, this, &TForm1::WebBrowser1DownloadComplete);
    connect(WebBrowser1, &WebBrowser::OnTitleChange, this, &TForm1::WebBrowser1TitleChange);
    connect(WebBrowser1, &WebBrowser::OnNewWindow, this, [this](WebBrowser*, const QString& url) { openNewWindow(url); });
    WebBrowser1->SetReloadAction([this] { RefreshLoginPage(); });
}

void TForm1::FormCreate(QObject*)
{
    velmora::MessageHook::setOnMessage([this](velmora::MSG& msg, bool& handled) { AEMessage(msg, handled); });
    // The first blank page to complete gets the loading text in WebBrowser1NavigateComplete2,
    // which then clears FirstBlankPending.
    WebBrowser1->Navigate(QStringLiteral("about:blank"));
    Edit1->hide();
    Button1->hide();
    if (ChannelNo == velmora::channels::kTestMode) {
        WebBrowser1->Navigate(QStringLiteral("about:blank"));
        Edit1->show();
        Button1->show();
    } else if (const velmora::ChannelRow* row = velmora::channelRow(ChannelNo)) {
        // A channel without a row in the table does not get here: the blank page stays and
        // m_loginAddress remains empty.
        QString address = QString::fromLatin1(row->LoginUrl);
        // This partner recognises the machine by its adapter address.
        if (ChannelNo == velmora::channels::kSendsAdapterAddress)
            address += GetOneMacText();
        // Kept with the adapter text included, so that loading the login page again can use the
        // very same address.
        m_loginAddress = address;
        WebBrowser1->Navigate(address);
    }
    if (ChannelNo != velmora::channels::kWithoutDesktopShortcut)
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
    // With no icon file beside the program an empty path is passed, so the shortcut is not given a
    // file that does not exist.
    velmora::sys::CreateDesktopShortcut(QFileInfo::exists(icon) ? std::filesystem::path(icon.toStdString())
                                                                : std::filesystem::path());
}

// Cuts the window to the opaque pixels of the background plus the rectangles of its controls,
// which would vanish wherever the picture is transparent beneath them. The listed widgets are
// direct children, so their geometry is already in window coordinates. A control shown later needs
// another call to become part of the shape.
void TForm1::updateShape(const QImage& background)
{
    QRegion shape(QBitmap::fromImage(background.createAlphaMask()));
    for (QWidget* child :
         {static_cast<QWidget*>(Panel1), static_cast<QWidget*>(Panel_CloseBtn), static_cast<QWidget*>(Btn_YXGW_Panel),
          static_cast<QWidget*>(Btn_KSCZ_Panel), static_cast<QWidget*>(Panel2), static_cast<QWidget*>(Panel3),
          static_cast<QWidget*>(Label1), static_cast<QWidget*>(Edit1), static_cast<QWidget*>(Button1)}) {
        // The constructor calls this before show, when isVisible would be false for every child.
        // isHidden is true just for the ones hidden explicitly, such as Edit1 and Button1 outside
        // the test mode.
        if (!child->isHidden())
            shape += child->geometry();
    }
    setMask(shape);
}

// Stub: the background picture takes no clicks of its own.
void TForm1::Image1Click(QObject*) {}

void TForm1::Button1Click(QObject*)
{
    WebBrowser1->Navigate(Edit1->text());
}

// ------------------------------------------------------------------ ending

void TForm1::GraphicControl11Click(QObject*)
{
    WebBrowser1->Stop();
    // Must be set before close, which runs closeEvent before it returns. Otherwise closeEvent
    // would call endProgram too, and endRequested would be emitted twice.
    m_closing = true;
    close();
    endProgram();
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
    endProgram();
}

void TForm1::endProgram()
{
    // A connected listener decides how the program ends. With none, the launcher leaves the event
    // loop itself, with exit code 0.
    if (isSignalConnected(QMetaMethod::fromSignal(&TForm1::endRequested)))
        emit endRequested();
    else
        QCoreApplication::exit(0);
}

// --------------------------------------------------------- moving and sizing

void TForm1::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPoint p = event->globalPosition().toPoint();
    // The hit test gets screen coordinates for both the point and the frame. The answer of press
    // is not used: the left press is accepted either way.
    m_drag.press(velmora::launcherHitTest(p.x(), p.y(), frameGeometry()), p);
    event->accept();
}

void TForm1::mouseMoveEvent(QMouseEvent* event)
{
    m_drag.move(event->globalPosition().toPoint());
}

void TForm1::mouseReleaseEvent(QMouseEvent* event)
{
    m_drag.release();
    QWidget::mouseReleaseEvent(event);
}
