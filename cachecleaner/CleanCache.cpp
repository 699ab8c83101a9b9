#include "cachecleaner/CleanCache.h"

#include "browser/BrowserProfile.h"
#include "cachecleaner/CleanRules.h"
#include "system/CacheServices.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTextLayout>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// The form's line pitch, and where the baseline sits in a line, for its
// 16-pixel font.
constexpr int kLineHeight = 19;
constexpr int kBaseline = 16;

QFont DialogFont()
{
    // Where the design font is missing (the font configuration would quietly
    // put a wider face in its place), a CJK face with narrow Latin letters
    // keeps the captions within their boxes.
    const QStringList installed = QFontDatabase::families();
    QString family = QStringLiteral("Tahoma");
    if (!installed.contains(family, Qt::CaseInsensitive) && installed.contains(QStringLiteral("Noto Sans CJK SC")))
        family = QStringLiteral("Noto Sans CJK SC");
    QFont font(family);
    font.setPixelSize(16);
    return font;
}

// A word-wrapped label on the form's line pitch, whatever font ends up
// drawing it (the CJK fallbacks run taller than the design font). Like the
// designer's auto-sized labels it keeps its width and takes the height its
// lines need, so a wider substitute font wraps instead of being cut off.
class WrappedLabel : public QLabel {
public:
    WrappedLabel(const QString& text, QWidget* parent, const QRect& place) : QLabel(text, parent)
    {
        setWordWrap(true);
        setGeometry(place);
        QTextLayout layout;
        const int lines = layOut(layout, place.width());
        resize(place.width(), std::max(1, lines) * kLineHeight);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        QTextLayout layout;
        layOut(layout, width());
        layout.draw(&painter, QPointF());
    }

private:
    int layOut(QTextLayout& layout, int width) const
    {
        layout.setText(text());
        layout.setFont(font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        int lines = 0;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0, lines * kLineHeight + kBaseline - line.ascent()));
            ++lines;
        }
        layout.endLayout();
        return lines;
    }
};

// The list's lines are one font line high whatever the style would pick.
class FixedHeightDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), kLineHeight);
    }
};

// Shows the hourglass and locks the inputs while a clean runs, and puts
// everything back as it was afterwards, also when a step throws.
class BusyScope {
public:
    BusyScope(QWidget* dialog, std::initializer_list<QWidget*> inputs) : FDialog(dialog), FFocus(dialog->focusWidget())
    {
        for (QWidget* w : inputs)
            FInputs.push_back({w, w->isEnabled()});
        FDialog->setCursor(Qt::WaitCursor);
        for (const auto& input : FInputs)
            input.first->setEnabled(false);
        // The steps block the event loop: paint the locked state now.
        FDialog->repaint();
    }
    ~BusyScope()
    {
        for (const auto& [widget, wasEnabled] : FInputs)
            widget->setEnabled(wasEnabled);
        if (FFocus)
            FFocus->setFocus();
        FDialog->unsetCursor();
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    QWidget* FDialog;
    QPointer<QWidget> FFocus;
    std::vector<std::pair<QWidget*, bool>> FInputs;
};

}  // namespace

TForm3::TForm3(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                         Qt::MSWindowsFixedSizeDialogHint)
{
    setWindowTitle(QStringLiteral("清理缓存"));
    setFixedSize(330, 337);
    setFont(DialogFont());
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Button));
    setPalette(pal);
    setAutoFillBackground(true);

    // Created in tab order.
    CheckBox2 = new QCheckBox(QStringLiteral("清理Flash缓存"), this);
    CheckBox2->setGeometry(184, 32, 137, 17);
    CheckBox2->setChecked(true);

    CheckBox1 = new QCheckBox(QStringLiteral("清理浏览器缓存"), this);
    CheckBox1->setGeometry(23, 32, 145, 17);

    Edit1 = new QLineEdit(this);
    Edit1->setGeometry(24, 160, 161, 27);

    Button1 = new QPushButton(QStringLiteral("清理缓存"), this);
    Button1->setGeometry(191, 156, 120, 35);
    Button1->setEnabled(false);

    ListBox1 = new QListWidget(this);
    ListBox1->setGeometry(24, 203, 287, 106);
    ListBox1->setItemDelegate(new FixedHeightDelegate(ListBox1));
    ListBox1->setUniformItemSizes(true);

    Label1 = new WrappedLabel(QStringLiteral("该操作会删除缓存中所有的文件和状态，是否继续清理缓存？"), this,
                              QRect(23, 76, 288, 38));
    Label2 = new WrappedLabel(QStringLiteral("若继续，在输入框中输入\"YES\":"), this, QRect(23, 120, 222, 19));

    setTabOrder(CheckBox2, CheckBox1);
    setTabOrder(CheckBox1, Edit1);
    setTabOrder(Edit1, Button1);
    setTabOrder(Button1, ListBox1);

    ClearUrlCacheImpl = [] {
        velmora::sys::ClearSystemUrlCache();
        return velmora::BrowserProfile::clearHttpCache();
    };
    ClearFlashCacheImpl = [] { return velmora::sys::ClearFlashCache(); };

    connect(Edit1, &QLineEdit::textChanged, this, [this] { Edit1Change(Edit1); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(Button1); });
}

TForm3::~TForm3() = default;

void TForm3::Edit1Change(QObject*)
{
    Button1->setEnabled(velmora::IsConfirmWord(Edit1->text()));
}

void TForm3::Button1Click(QObject*)
{
    if (FCleaning || !velmora::IsConfirmWord(Edit1->text()))
        return;
    FCleaning = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{FCleaning};
    BusyScope busy(this, {CheckBox2, CheckBox1, Edit1, Button1});

    // A line says a step succeeded only when it did: a player told so while
    // the cache is still there would look for the fault elsewhere.
    if (CheckBox1->isChecked())
        ListBox1->addItem(ClearUrlCache() ? QStringLiteral("浏览器缓存清理成功！")
                                          : QStringLiteral("浏览器缓存未能清理完成，请稍后再试。"));
    if (CheckBox2->isChecked())
        ListBox1->addItem(ClearFlashCache() ? QStringLiteral("Flash缓存清理成功！")
                                            : QStringLiteral("Flash缓存未能全部清理，部分文件无法删除。"));
}

bool TForm3::ClearUrlCache()
{
    return ClearUrlCacheImpl && ClearUrlCacheImpl();
}

bool TForm3::ClearFlashCache()
{
    return ClearFlashCacheImpl && ClearFlashCacheImpl();
}
