/*
 * Builds the operator's board and keeps what each station row shows. The constructor sizes the
 * window, builds the top row and the panel, then the slots, and last places them in columns
 * measured once from slot 0. Rows start hidden; showListed shows one and puts the station's name
 * in its label, which is where stationName and showCardWaits read it back. Button clicks leave as
 * signals, most with the slot number, while lights and enabled states are set from outside. With
 * more than fixedSlots slots the rows stand in a scroll area; otherwise m_scroll and m_slotList
 * stay null, and the code tests them for that.
 */
#include "TForm1.h"

#include "CircleShape.h"
#include "Named.h"
#include "PlaceFromRight.h"
#include "ServerTexts.h"
#include "WindowPlacement.h"

#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>

namespace quendrix {

namespace {
constexpr int clientWidth = 787;
constexpr int clientHeight = 528;
constexpr int slotWidth = 764;
constexpr int slotHeight = 36;
constexpr int headerHeight = 24;
constexpr int gap = 3;
// Below the slots, and around them on a scrolling board.
constexpr int panelTop = 44;
// Comes to 528 - 44 - (4 + 24 + 432 + 6) = 18, what the client height leaves below a panel of
// twelve slots. placeScroll subtracts it again, so the panel ends at the same place at the default
// height.
constexpr int bottomMargin = clientHeight - panelTop - (4 + headerHeight + 12 * slotHeight + 6);
constexpr int rightMargin = 8;

// Repeated from slot 12 on, so neighbours still differ.
const QColor slotColours[12] = {{218, 203, 203}, {220, 211, 163}, {233, 237, 216}, {217, 236, 222},
                                {217, 224, 236}, {230, 216, 237}, {242, 241, 210}, {226, 242, 210},
                                {211, 241, 233}, {208, 225, 244}, {250, 231, 203}, {249, 204, 205}};

// The design names of the three fixed remaining-time labels do not follow
// the slot number: "الوقت المتبقي", ":" and "دقيقة".
struct FixedLabels {
    int timeLeft, colon, minute;
};
constexpr FixedLabels fixedLabels[12] = {{2, 4, 3},    {9, 12, 14},  {15, 17, 19}, {7, 13, 18},
                                         {21, 23, 25}, {27, 29, 31}, {33, 35, 37}, {39, 41, 43},
                                         {45, 47, 49}, {51, 53, 55}, {57, 59, 61}, {63, 65, 67}};

// Slots after the twelfth go on as slots 4 to 11 do, six numbers a slot.
FixedLabels fixedLabelsOf(int slot)
{
    if (slot < 12)
        return fixedLabels[slot];
    // Slot 4 would give 21, 23, 25 as in the table, and slot 12 goes on with 69, 71, 73 after slot
    // 11's 63, 65, 67.
    return {6 * slot - 3, 6 * slot - 1, 6 * slot + 1};
}

QString numbered(const char* stem, int n)
{
    return QLatin1String(stem) + QString::number(n);
}

QString refreshButtonName(int slot)
{
    // Slot 0 has BitBtn3, slot 1 BitBtn5, slot 2 BitBtn6: the shift by 4 steps over BitBtn4, which
    // is in the top row.
    return numbered("BitBtn", slot == 0 ? 3 : slot + 4);
}

QLabel* label(const QString& text, QWidget* parent, const QString& name = {})
{
    auto* l = named(new QLabel(text, parent), name);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

void setColour(QWidget* w, QPalette::ColorRole role, const QColor& colour)
{
    QPalette p = w->palette();
    p.setColor(role, colour);
    w->setPalette(p);
}

int textWidth(const QWidget* w, const QString& text)
{
    return w->fontMetrics().horizontalAdvance(text);
}

// The slot's columns from the right edge of a panel to the left.
enum Column {
    // The order here is the order on screen: measureColumns walks it from 0 and sets each column
    // to the left of the one before. ColumnCount sizes the arrays, so it stays last.
    ColRefresh,
    ColName,
    ColLight,
    ColStop,
    ColExit,
    ColClose,
    ColSeparator,
    ColGames,
    ColInternet,
    ColMinutes,
    ColOpen,
    ColTimeStop,
    ColTimeLeft,
    ColSeconds,
    ColColon,
    ColMinutesLeft,
    ColMinute,
    ColumnCount
};

// right is the distance from the panel's right edge to the column's right edge, so it grows
// leftwards. With right 3 and width 26, left gives 764 - 3 - 26 = 735.
struct Columns {
    int right[ColumnCount];
    int width[ColumnCount];
    // Left edge, in panel coordinates, of a run of columns from..to (to further left).
    int left(int col) const { return slotWidth - right[col] - width[col]; }
    int spanLeft(int to) const { return left(to); }
    // from is the column further right, and the gaps in between count. If from has right 3 and
    // width 26, and to has right 32 and width 100, the span is 32 + 100 - 3 = 129.
    int spanWidth(int from, int to) const { return right[to] + width[to] - right[from]; }
};

// Widths fit the texts in the application font; the name column takes what is left.
Columns measureColumns(const BoardSlot& s)
{
    Columns c{};
    const int buttonPad = 12;
    c.width[ColRefresh] = 26;
    c.width[ColName] = 0;
    c.width[ColLight] = 30;
    c.width[ColStop] = textWidth(s.shutDown, s.shutDown->text()) + buttonPad;
    c.width[ColExit] = textWidth(s.logOff, s.logOff->text()) + buttonPad;
    c.width[ColClose] = 26;
    c.width[ColSeparator] = 2;
    c.width[ColGames] = s.games->sizeHint().width();
    c.width[ColInternet] = s.internet->sizeHint().width();
    c.width[ColMinutes] = std::max(54, textWidth(s.minutes, QStringLiteral("1200")) + 30);
    c.width[ColOpen] = std::max(36, textWidth(s.open, s.open->text()) + buttonPad);
    c.width[ColTimeStop] = 26;
    // Measures the texts the labels hold now, "00" for both clock parts, so it has to run while
    // they still show their starting values.
    for (auto [col, l] : {std::pair{ColTimeLeft, s.timeLeftCaption},
                          {ColSeconds, s.secondsLeft},
                          {ColColon, s.colon},
                          {ColMinutesLeft, s.minutesLeft},
                          {ColMinute, s.minuteCaption}})
        c.width[col] = textWidth(l, l->text()) + 2;
    const int margin = 3;
    // Margins and gaps alone take 2 * 3 + 3 * 16 = 54, as 17 columns have 16 gaps. The name column
    // still counts as 0 in the sum below; with 600 used it then gets 164.
    int used = 2 * margin + gap * (ColumnCount - 1);
    for (int w : c.width)
        used += w;
    c.width[ColName] = std::max(60, slotWidth - used);
    int right = margin;
    for (int col = 0; col < ColumnCount; ++col) {
        c.right[col] = right;
        right += c.width[col] + gap;
    }
    return c;
}

void place(QWidget* w, const Columns& c, int col, int height)
{
    placeFromRight(w, QRect(c.left(col), (slotHeight - height) / 2, c.width[col], height));
}
} // namespace

QList<QWidget*> BoardSlot::timeBlockControls() const
{
    // hideTimeBlockControls hides exactly this list, so a new control for time blocks belongs in
    // it. The separator is not in it and stays.
    return {open,        timeStop, games,       internet,     minutes, timeLeftCaption,
            secondsLeft, colon,    minutesLeft, minuteCaption};
}

QList<QWidget*> BoardSlot::timeLabels() const
{
    return {timeLeftCaption, secondsLeft, colon, minutesLeft, minuteCaption};
}

// The count is clamped to 1..maxSlotCount, so 0 still gives one slot and the slot that placeSlots
// measures exists. The window's size is set before buildTopRow, which lays out from width(), and
// the panel is made before the slots, which need it as parent.
TForm1::TForm1(int slotTotal, QWidget* parent)
    : QWidget(parent, slotTotal > fixedSlots
                          ? Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint
                          : fixedDialogFlags())
    , m_slots(std::clamp(slotTotal, 1, maxSlotCount))
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("QuendrixServer"));
    const bool scrolls = slotCount() > fixedSlots;
    // The scroll bar stands beside the slots, so the window is that much wider;
    // only its height follows the operator: the slots keep their width.
    const int scrollBar = scrolls ? style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0;
    const int width = clientWidth + scrollBar;
    if (scrolls) {
        // Least and greatest width are the same, so only the height can change. The least height
        // is 44 + 4 + 24 + 4 * 36 + 6 + 18 = 240, which keeps four slots in view.
        setMinimumSize(width, panelTop + 4 + headerHeight + 4 * slotHeight + 6 + bottomMargin);
        setMaximumWidth(width);
        resize(width, clientHeight);
    } else {
        setFixedSize(clientWidth, clientHeight);
    }

    buildTopRow();
    Panel2 = named(new QFrame(this), QStringLiteral("Panel2"));
    Panel2->setFrameStyle(QFrame::Panel | QFrame::Raised);
    const int panelWidth = width - 8;
    Panel2->setGeometry(4, panelTop, panelWidth, 4 + headerHeight + fixedSlots * slotHeight + 6);
    if (scrolls) {
        m_scroll = named(new QScrollArea(Panel2), QStringLiteral("SlotScroll"));
        m_scroll->setFrameShape(QFrame::NoFrame);
        m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // A wheel turn moves a whole slot at a time.
        m_scroll->verticalScrollBar()->setSingleStep(slotHeight);
        m_slotList = named(new QWidget, QStringLiteral("SlotList"));
        m_slotList->setFixedSize(slotWidth, slotCount() * slotHeight);
        m_scroll->setWidget(m_slotList);
        // A hidden window gets its resize event only when it is shown, so the scroll area is first
        // placed here.
        placeScroll();
    }
    for (int i = 0; i < slotCount(); ++i)
        buildSlot(i);
    placeSlots();
}

void TForm1::placeScroll()
{
    // At height 528 the panel is 528 - 44 - 18 = 466 high and the scroll area 466 - 4 - 24 - 6 =
    // 432, twelve slots. The bound of 0 keeps a very low window from asking for a negative height.
    // The panel's width is left alone, so the headers need no new placing.
    Panel2->resize(Panel2->width(), std::max(0, height() - panelTop - bottomMargin));
    const int scrollBar = m_scroll->verticalScrollBar()->sizeHint().width();
    const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // The slots keep the default board's right margin; the scroll bar is on
    // their far side in either direction.
    const int barWidth = std::max(scrollBar, extent);
    placeFromRight(m_scroll, QRect(Panel2->width() - rightMargin - slotWidth - barWidth,
                                   4 + headerHeight, slotWidth + barWidth,
                                   std::max(0, Panel2->height() - 4 - headerHeight - 6)));
}

void TForm1::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_scroll)
        placeScroll();
}

void TForm1::buildTopRow()
{
    BitBtn1 = named(new QPushButton(cardGeneratorText, this), QStringLiteral("BitBtn1"));
    BitBtn4 = named(new QPushButton(centralControlText, this), QStringLiteral("BitBtn4"));
    BitBtn2 =
        named(new QPushButton(style()->standardIcon(QStyle::SP_BrowserReload), refreshText, this),
              QStringLiteral("BitBtn2"));
    // From the right: card program, central control, refresh all.
    int right = 8;
    // right is the distance already taken from the right edge. Three buttons at the least width of
    // 110 bring it to 8 + 3 * 118 = 362, and the head office label gets the rest, 787 - 362 - 8 =
    // 417 on a fixed board.
    for (QPushButton* b : {BitBtn1, BitBtn4, BitBtn2}) {
        const int w = std::max(110, b->sizeHint().width() + 8);
        placeFromRight(b, QRect(width() - right - w, 8, w, 30));
        right += w + 8;
    }
    HeadOffice = label({}, this, QStringLiteral("HeadOffice"));
    HeadOffice->setGeometry(8, 4, width() - right - 8, 38);
    HeadOffice->hide();
    connect(BitBtn1, &QPushButton::clicked, this, &TForm1::cardProgramClicked);
    connect(BitBtn4, &QPushButton::clicked, this, &TForm1::centralControlClicked);
    connect(BitBtn2, &QPushButton::clicked, this, &TForm1::refreshAllClicked);
}

void TForm1::showHeadOffice(const QString& line, const QString& gist, const QString& reason)
{
    // An empty gist leaves a single line. The label is hidden until the first call; each call
    // replaces both text and tool tip, so an empty reason clears the old one.
    HeadOffice->setText(gist.isEmpty() ? line : line + u'\n' + gist);
    HeadOffice->setToolTip(reason);
    HeadOffice->show();
}

void TForm1::buildSlot(int i)
{
    BoardSlot& s = m_slots[i];
    // On a scrolling board the row is a child of the list inside the scroll area and moves with
    // it; otherwise it sits directly in Panel2.
    s.panel = named(new QFrame(m_slotList ? m_slotList : Panel2), numbered("PanelC", i));
    s.panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    s.panel->setAutoFillBackground(true);
    setColour(s.panel, QPalette::Window, slotColours[i % 12]);
    s.panel->hide();

    s.refresh = named(new QPushButton(style()->standardIcon(QStyle::SP_BrowserReload), {}, s.panel),
                      refreshButtonName(i));
    s.refresh->setToolTip(refreshText);

    s.name = label(numbered("Vorlandix", i), s.panel, numbered("LabelName", i));
    QFont nameFont = s.name->font();
    nameFont.setPointSize(10);
    nameFont.setBold(true);
    s.name->setFont(nameFont);
    setColour(s.name, QPalette::WindowText, Qt::blue);

    s.green = named(new CircleShape(Qt::green, s.panel), numbered("ShapeGreen", i));
    s.red = named(new CircleShape(Qt::red, s.panel), numbered("ShapeRed", i));
    s.green->hide();
    s.red->hide();

    s.shutDown = named(new QPushButton(shutDownText, s.panel), numbered("BitBtnStop", i));
    s.logOff = named(new QPushButton(logOffText, s.panel), numbered("BitBtnExit", i));
    s.closeClient =
        named(new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton), {}, s.panel),
              numbered("BitBtnClose", i));
    if (i == 0)
        s.closeClient->setToolTip(closeClientText);

    s.separator = new QFrame(s.panel);
    s.separator->setFrameStyle(QFrame::VLine | QFrame::Sunken);

    // Radio buttons with the same parent exclude one another, so the slot's own panel keeps its
    // choice separate from the other rows.
    s.games = named(new QRadioButton(gamesText, s.panel), numbered("RadioButtonG", i));
    s.internet = named(new QRadioButton(internetText, s.panel), numbered("RadioButtonI", i));
    s.games->setChecked(true);

    s.minutes = named(new QComboBox(s.panel), numbered("ComboBox", i));
    s.minutes->setEditable(true);
    s.minutes->setInsertPolicy(QComboBox::NoInsert);
    // What the operator types is what is opened and charged: no completion
    // that turns a typed "1" into "10". The drop-down list still offers the items.
    s.minutes->setCompleter(nullptr);
    s.minutes->addItems({QStringLiteral("10"), QStringLiteral("15"), QStringLiteral("20"),
                         QStringLiteral("30"), QStringLiteral("60"), QStringLiteral("120")});
    // Adding items to the empty box makes the first one current, so the starting 15 has to be set
    // after them.
    s.minutes->setEditText(QStringLiteral("15"));

    s.open = named(new QPushButton(openText, s.panel), numbered("BitBtnOpen", i));
    s.timeStop = named(new QPushButton(style()->standardIcon(QStyle::SP_MediaStop), {}, s.panel),
                       numbered("BitBtnTimeStop", i));
    s.timeStop->setToolTip(timeStopText);

    const FixedLabels f = fixedLabelsOf(i);
    s.timeLeftCaption = label(timeLeftText, s.panel, numbered("Label", f.timeLeft));
    s.secondsLeft = label(QStringLiteral("00"), s.panel, numbered("LabelS", i));
    s.colon = label(QStringLiteral(":"), s.panel, numbered("Label", f.colon));
    s.minutesLeft = label(QStringLiteral("00"), s.panel, numbered("LabelM", i));
    s.minuteCaption = label(minuteText, s.panel, numbered("Label", f.minute));
    setColour(s.secondsLeft, QPalette::WindowText, Qt::blue);
    setColour(s.minutesLeft, QPalette::WindowText, Qt::blue);
    setColour(s.colon, QPalette::WindowText, Qt::red);

    connect(s.refresh, &QPushButton::clicked, this, [this, i] { emit slotRefreshClicked(i); });
    connect(s.shutDown, &QPushButton::clicked, this, [this, i] { emit shutDownClicked(i); });
    connect(s.logOff, &QPushButton::clicked, this, [this, i] { emit logOffClicked(i); });
    connect(s.closeClient, &QPushButton::clicked, this, [this, i] { emit closeClientClicked(i); });
    connect(s.open, &QPushButton::clicked, this, [this, i] { emit openClicked(i); });
    connect(s.timeStop, &QPushButton::clicked, this, [this, i] { emit timeStopClicked(i); });
}

void TForm1::placeSlots()
{
    // One measurement serves all rows, which keeps their columns in line under the shared headers.
    const Columns c = measureColumns(m_slots[0]);
    // Where the slots stand in Panel2, drawn right to left: the headers go over them.
    const int slotLeft =
        m_scroll ? Panel2->width() - rightMargin - slotWidth : (Panel2->width() - slotWidth) / 2;
    const int slotTop = 4 + headerHeight;
    for (int i = 0; i < slotCount(); ++i) {
        BoardSlot& s = m_slots[i];
        if (m_slotList)
            s.panel->setGeometry(0, i * slotHeight, slotWidth, slotHeight);
        else
            s.panel->setGeometry(slotLeft, slotTop + i * slotHeight, slotWidth, slotHeight);
        place(s.refresh, c, ColRefresh, 28);
        place(s.name, c, ColName, 26);
        // Both lights in the same place, centred in their column.
        placeFromRight(s.green, QRect(c.left(ColLight) + (c.width[ColLight] - 22) / 2,
                                      (slotHeight - 23) / 2, 22, 23));
        s.red->setGeometry(s.green->geometry());
        place(s.shutDown, c, ColStop, 28);
        place(s.logOff, c, ColExit, 28);
        place(s.closeClient, c, ColClose, 28);
        place(s.separator, c, ColSeparator, 30);
        place(s.games, c, ColGames, 26);
        place(s.internet, c, ColInternet, 26);
        place(s.minutes, c, ColMinutes, 26);
        place(s.open, c, ColOpen, 28);
        place(s.timeStop, c, ColTimeStop, 28);
        place(s.timeLeftCaption, c, ColTimeLeft, 26);
        // The clock reads minutes, colon, seconds from the left in both directions.
        const bool mirrored = isLeftToRight();
        // The two trade columns when mirrored; both hold "00" in the same font when measured, so
        // either column fits either label.
        place(s.secondsLeft, c, mirrored ? ColMinutesLeft : ColSeconds, 26);
        place(s.colon, c, ColColon, 26);
        place(s.minutesLeft, c, mirrored ? ColSeconds : ColMinutesLeft, 26);
        place(s.minuteCaption, c, ColMinute, 26);
    }

    // Column headers over the columns they name.
    auto header = [&](const QString& text, const QString& name, int from, int to) {
        // The parent is Panel2, not the slot list, so headers stay put while the slots scroll. A
        // text wider than its columns spreads evenly to both sides: a width of 60 over a span of
        // 30 starts 15 left of it.
        QLabel* l = label(text, Panel2, name);
        QFont bold = l->font();
        bold.setBold(true);
        l->setFont(bold);
        const int width = std::max(c.spanWidth(from, to), textWidth(l, text) + 8);
        const int centre = slotLeft + c.spanLeft(to) + c.spanWidth(from, to) / 2;
        placeFromRight(l, QRect(centre - width / 2, 4, width, headerHeight));
        return l;
    };
    Label5 = header(stationNameHeaderText, QStringLiteral("Label5"), ColName, ColName);
    Label6 = header(stateHeaderText, QStringLiteral("Label6"), ColLight, ColLight);
    Label10 = header(stationControlHeaderText, QStringLiteral("Label10"), ColStop, ColClose);
    Label8 = header(runPerMinuteHeaderText, QStringLiteral("Label8"), ColGames, ColTimeStop);
}

void TForm1::showListed(int i, const QString& stationName)
{
    m_slots.at(i).panel->show();
    m_slots.at(i).name->setText(stationName);
}

QString TForm1::stationName(int i) const
{
    return m_slots.at(i).name->text();
}

void TForm1::setLight(int i, Light light)
{
    const BoardSlot& s = m_slots.at(i);
    s.green->setVisible(light == Light::Green);
    s.red->setVisible(light == Light::Red);
}

Light TForm1::light(int i) const
{
    // isHidden tells only whether the light itself was hidden, so the answer also holds while the
    // board or the row is not shown, when isVisible would be false for both lights.
    const BoardSlot& s = m_slots.at(i);
    if (!s.green->isHidden())
        return Light::Green;
    if (!s.red->isHidden())
        return Light::Red;
    return Light::None;
}

void TForm1::setCommandsEnabled(int i, bool enabled)
{
    for (QPushButton* b : m_slots.at(i).commandButtons())
        b->setEnabled(enabled);
}

void TForm1::hideTimeBlockControls()
{
    // The header over these columns goes too. A later showTimeLabels can still bring back the five
    // labels of a slot.
    Label8->hide();
    for (const BoardSlot& s : m_slots) {
        for (QWidget* w : s.timeBlockControls())
            w->hide();
    }
}

void TForm1::showTimeLabels(int i, bool shown)
{
    for (QWidget* w : m_slots.at(i).timeLabels())
        w->setVisible(shown);
}

void TForm1::showCardWaits(const QStringList& waiting)
{
    for (int i = 0; i < int(m_slots.size()); ++i) {
        // waiting is taken as the whole present set: a slot whose name is missing from it loses
        // its mark. Names must match exactly, case included.
        const bool waits = waiting.contains(stationName(i));
        m_slots[i].name->setToolTip(waits ? cardWaitingText : QString());
        m_slots[i].name->setStyleSheet(waits ? QStringLiteral("color: #b00000") : QString());
    }
}

void TForm1::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A spontaneous show comes from the window system, as when a minimised window is restored; it
    // must neither move the window nor emit shown again.
    if (event->spontaneous())
        return;
    centreOnScreen(this);
    emit shown();
}

void TForm1::keyPressEvent(QKeyEvent* event)
{
    // Every stop-time button is a cancel button: Esc presses the first one
    // that can take it, slot by slot.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        for (const BoardSlot& s : m_slots) {
            // isVisibleTo leaves out hidden buttons and the buttons of hidden rows, so a slot with
            // no listed station is passed over.
            if (s.timeStop->isVisibleTo(this) && s.timeStop->isEnabled()) {
                // Scrolled off or not; the operator is shown the slot it stopped.
                if (m_scroll)
                    m_scroll->ensureWidgetVisible(s.panel, 0, 0);
                // click takes the same path as the mouse and emits timeStopClicked for this slot;
                // the return then keeps one key press to one slot.
                s.timeStop->click();
                event->accept();
                return;
            }
        }
    }
    QWidget::keyPressEvent(event);
}

} // namespace quendrix
