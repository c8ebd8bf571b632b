#include "TFormControl.h"

#include "BoxMessages.h"
#include "Clock.h"
#include "Ledger.h"
#include "LedgerGridModel.h"
#include "Named.h"
#include "PlaceFromRight.h"
#include "ReadingOrderDelegate.h"
#include "RegionalSettings.h"
#include "ReportsWindow.h"
#include "ServerTexts.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

namespace quendrix {

namespace {
constexpr int kMinPane = 50;
constexpr int kRowHeight = 22;

QFrame* panel(QWidget* parent, const char* name)
{
    auto* frame = named(new QFrame(parent), name);
    frame->setFrameShape(QFrame::StyledPanel);
    return frame;
}

// What a cell takes around its text, both sides together.
constexpr int kCellMargins = 10;

// Read-only, no border, a row per record; widths and hidden fields come
// from the model's columns and are put back after every reload, which
// resets the header.
QTableView* grid(QWidget* parent, const char* name, LedgerGridModel* model)
{
    auto* view = named(new QTableView(parent), name);
    view->setModel(model);
    view->setItemDelegate(new ReadingOrderDelegate(view));
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The current cell is marked, as in a data grid; the other cells keep
    // their column's colour.
    view->setSelectionBehavior(QAbstractItemView::SelectItems);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setFrameShape(QFrame::NoFrame);
    view->setWordWrap(false);
    // Fonts with Arabic shaping have wide ligatures and tall lines: the
    // header's own minimum would widen every column past its set width.
    view->horizontalHeader()->setMinimumSectionSize(8);
    view->verticalHeader()->setMinimumSectionSize(8);
    view->verticalHeader()->setDefaultSectionSize(kRowHeight);
    view->verticalHeader()->hide();
    view->horizontalHeader()->setStretchLastSection(false);
    view->horizontalHeader()->setHighlightSections(false);
    const auto applyColumns = [view, model] {
        for (int c = 0; c < model->columns().size(); ++c) {
            const GridColumn& column = model->columns()[c];
            int width = column.width;
            // The kinds read in the window's language: never narrower than
            // its longer word ("Internet" is wider than the stored word).
            if (column.field == QLatin1String("KandOperation")) {
                const QFontMetrics metrics = view->fontMetrics();
                width = std::max({width, metrics.horizontalAdvance(gamesText) + kCellMargins,
                                  metrics.horizontalAdvance(internetText) + kCellMargins});
            }
            view->setColumnWidth(c, width);
            view->setColumnHidden(c, !column.visible);
        }
    };
    applyColumns();
    QObject::connect(model, &QAbstractItemModel::modelReset, view, applyColumns);
    return view;
}
} // namespace

TFormControl::TFormControl(DrivePaths drive, QWidget* parent)
    : QWidget(parent)
    , m_ownLedger(std::make_unique<Ledger>(Ledger::localPath(drive), Ledger::windowsPath()))
    , m_ownMessages(std::make_unique<BoxMessages>())
    , m_ownRegional(std::make_unique<RegionalSettings>())
    , m_ledger(*m_ownLedger)
    , m_messages(*m_ownMessages)
    , m_regional(*m_ownRegional)
    , m_ownClock(std::make_unique<SystemClock>())
    , m_clock(*m_ownClock)
    , m_tariffs(drive)
    , m_drive(std::move(drive))
{
    build();
}

TFormControl::TFormControl(DrivePaths drive, Ledger& ledger, Messages& messages,
                           const RegionalSettings& regional, const Clock* clock, QWidget* parent)
    : QWidget(parent)
    , m_ledger(ledger)
    , m_messages(messages)
    , m_regional(regional)
    , m_ownClock(clock ? nullptr : std::make_unique<SystemClock>())
    , m_clock(clock ? *clock : *m_ownClock)
    , m_tariffs(drive)
    , m_drive(std::move(drive))
{
    build();
}

TFormControl::~TFormControl() = default;

void TFormControl::build()
{
    setObjectName(QStringLiteral("FormControl"));
    // A fixed dialog with a title and a close box, above the other windows.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint |
                   Qt::WindowStaysOnTopHint);
    setWindowModality(Qt::NonModal);
    setWindowTitle(centralControlText);
    // Fixed before the controls take their places, which a left-to-right window mirrors.
    setFixedSize(425, 451);
    // The window's design size is 8 points; the family is the program's.
    QFont small = font();
    small.setPointSize(8);
    setFont(small);

    buildGrids();
    buildTariffGroup();

    // The close button is the window's cancel button: Esc presses it.
    BitBtn14 = named(new QPushButton(closeText, this), "BitBtn14");
    placeFromRight(BitBtn14, QRect(3, 422, 75, 25));
    connect(BitBtn14, &QPushButton::clicked, this, &TFormControl::BitBtn14Click);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, BitBtn14, &QPushButton::click);

    ButtonReports = named(new QPushButton(reportsText, this), "ButtonReports");
    placeFromRight(ButtonReports, QRect(81, 422, 75, 25));
    connect(ButtonReports, &QPushButton::clicked, this, &TFormControl::ButtonReportsClick);

    // Mend: a booking made while the window shows the tables refreshes them.
    connect(&m_ledger, &Ledger::booked, this, &TFormControl::booked);
}

void TFormControl::buildGrids()
{
    Panel5 = panel(this, "Panel5");
    placeFromRight(Panel5, QRect(3, 3, 416, 343));
    auto* column = new QVBoxLayout(Panel5);
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);

    m_days = new LedgerGridModel(LedgerGridModel::dayColumns(), m_regional, this);
    m_details = new LedgerGridModel(LedgerGridModel::detailColumns(), m_regional, this);

    Splitter1 = named(new QSplitter(Qt::Vertical, Panel5), "Splitter1");
    Splitter1->setHandleWidth(4);
    Splitter1->setChildrenCollapsible(false);
    Panel7 = panel(Splitter1, "Panel7");
    Panel8 = panel(Splitter1, "Panel8");
    DBGrid1 = grid(Panel7, "DBGrid1", m_days);
    DBGrid2 = grid(Panel8, "DBGrid2", m_details);
    for (auto [holder, view] : {std::pair{Panel7, DBGrid1}, std::pair{Panel8, DBGrid2}}) {
        auto* fill = new QVBoxLayout(holder);
        fill->setContentsMargins(0, 0, 0, 0);
        fill->addWidget(view);
        // Neither grid can be dragged below 50 pixels, nor snapped shut.
        holder->setMinimumHeight(kMinPane);
        view->setMinimumHeight(0);
    }
    Splitter1->addWidget(Panel7);
    Splitter1->addWidget(Panel8);
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    column->addWidget(Splitter1, 1);

    Panel6 = panel(Panel5, "Panel6");
    Panel6->setFixedHeight(31);
    auto* bar = new QHBoxLayout(Panel6);
    bar->setContentsMargins(3, 3, 3, 3);
    BitBtn12 = named(new QPushButton(recountText, Panel6), "BitBtn12");
    BitBtn12->setFixedSize(75, 25);
    // Right to left: the first widget of the bar stands at its right end.
    bar->addWidget(BitBtn12);
    bar->addStretch(1);
    column->addWidget(Panel6);
    Splitter1->setSizes({80, 343 - 2 - 31 - 80 - 4});

    connect(BitBtn12, &QPushButton::clicked, this, &TFormControl::BitBtn12Click);
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { showDetails(current.row()); });
}

void TFormControl::buildTariffGroup()
{
    GroupBox1 = named(new QGroupBox(tariffPerMinuteText, this), "GroupBox1");
    placeFromRight(GroupBox1, QRect(208, 363, 212, 82));
    // Right to left, the first column stands at the right: the labels, then
    // the boxes, then the change button at the left.
    auto* places = new QGridLayout(GroupBox1);
    places->setContentsMargins(6, 0, 6, 4);
    places->setVerticalSpacing(3);
    Label2 = named(new QLabel(gamesText, GroupBox1), "Label2");
    Edit2 = named(new QLineEdit(m_inForce.games, GroupBox1), "Edit2");
    Label3 = named(new QLabel(internetText, GroupBox1), "Label3");
    Edit3 = named(new QLineEdit(m_inForce.internet, GroupBox1), "Edit3");
    BitBtn2 = named(new QPushButton(changeText, GroupBox1), "BitBtn2");
    for (QLineEdit* edit : {Edit2, Edit3})
        edit->setFixedSize(64, 21);
    BitBtn2->setFixedSize(72, 25);
    places->addWidget(Label2, 0, 0);
    places->addWidget(Edit2, 0, 1);
    places->addWidget(Label3, 1, 0);
    places->addWidget(Edit3, 1, 1);
    places->addWidget(BitBtn2, 0, 2, 2, 1, Qt::AlignCenter);
    connect(BitBtn2, &QPushButton::clicked, this, &TFormControl::BitBtn2Click);
    // Typed or loaded, what the boxes hold is in force at once.
    connect(Edit2, &QLineEdit::textChanged, this,
            [this](const QString& t) { m_inForce.games = t; });
    connect(Edit3, &QLineEdit::textChanged, this,
            [this](const QString& t) { m_inForce.internet = t; });
}

IoResult TFormControl::loadTariffs()
{
    const IoResult r = m_tariffs.load(Memo1);
    if (!r.ok())
        return r;
    Edit2->setText(Memo1.line(0));
    Edit3->setText(Memo1.line(1));
    return r;
}

IoResult TFormControl::saveTariffs()
{
    return m_tariffs.save(Memo1, Edit2->text(), Edit3->text());
}

void TFormControl::showTables(const QWidget* mainWindow)
{
    if (!isVisible()) {
        const QRect around = mainWindow ? mainWindow->frameGeometry()
                             : screen() ? screen()->availableGeometry()
                                        : QRect();
        if (around.isValid()) {
            QRect frame = frameGeometry();
            frame.moveCenter(around.center());
            move(frame.topLeft());
        }
    }
    show();
    raise();
    activateWindow();
    if (!m_tablesOpen)
        openTables();
}

bool TFormControl::openTables()
{
    if (m_tablesOpen)
        return true;
    const Result<> r = m_ledger.open();
    if (!r.ok()) {
        m_days->clear();
        m_details->clear();
        m_messages.error(this, r.error());
        return false;
    }
    m_tablesOpen = true;
    refreshDays({});
    return m_tablesOpen;
}

void TFormControl::closeTables()
{
    m_tablesOpen = false;
    m_details->clear();
    m_days->clear();
    m_ledger.close();
}

QString TFormControl::currentDay() const
{
    const QModelIndex current = DBGrid1->currentIndex();
    return current.isValid() ? m_days->value(current.row(), 0).toString() : QString();
}

void TFormControl::refreshDays(const QString& day)
{
    const Result<QList<DayRow>> read = m_ledger.days();
    if (!read) {
        m_messages.error(this, read.error());
        return;
    }
    const QList<DayRow>& days = *read;
    m_days->setDays(days);
    int row = days.isEmpty() ? -1 : 0;
    for (int i = 0; i < days.size(); ++i) {
        if (days[i].dateDay == day) {
            row = i;
            break;
        }
    }
    if (row < 0) {
        m_details->clear();
        return;
    }
    // Moving the current row brings the day's detail rows with it.
    DBGrid1->setCurrentIndex(m_days->index(row, 0));
    showDetails(row);
}

void TFormControl::showDetails(int dayRow)
{
    if (!m_tablesOpen || dayRow < 0) {
        m_details->clear();
        return;
    }
    const Result<QList<DetailRow>> details = m_ledger.details(m_days->value(dayRow, 0).toString());
    if (!details) {
        m_details->clear();
        m_messages.error(this, details.error());
        return;
    }
    m_details->setDetails(*details);
}

void TFormControl::booked()
{
    if (m_tablesOpen)
        refreshDays(currentDay());
}

void TFormControl::BitBtn12Click()
{
    if (!m_tablesOpen) {
        m_messages.error(this, closedDatasetText);
        return;
    }
    const QString day = currentDay();
    const Result<> r = m_ledger.recount();
    if (!r.ok())
        m_messages.error(this, r.error());
    else
        emit recounted();
    refreshDays(day);
}

void TFormControl::BitBtn2Click()
{
    switch (checkGamesTariff(Edit2->text(), m_regional)) {
    case TariffCheck::NotANumber:
        m_messages.error(this, notValidFloatText(Edit2->text()));
        return;
    case TariffCheck::OutOfRange:
        m_messages.say(this, inputErrorText);
        return;
    case TariffCheck::Ok:
        break;
    }
    // What the file held before: the line buffer as last loaded or saved.
    const QString oldGames = Memo1.line(0);
    const QString oldInternet = Memo1.line(1);
    const IoResult r = saveTariffs();
    if (!r.ok()) {
        m_messages.error(this, r.error);
        return;
    }
    emit tariffsSaved(oldGames, oldInternet, Edit2->text(), Edit3->text());
    m_messages.say(this, savedText);
}

void TFormControl::ButtonReportsClick()
{
    if (!m_reports) {
        m_reports = new ReportsWindow(m_ledger, m_messages, m_regional, m_clock, this);
        m_reports->setCards(m_drive);
        if (m_headOfficeReports)
            m_reports->setHeadOffice(*m_headOfficeReports);
    }
    m_reports->showWithRange();
}

void TFormControl::setHeadOfficeReports(const HeadOfficeTarget& target)
{
    m_headOfficeReports = target;
    if (m_reports)
        m_reports->setHeadOffice(target);
}

void TFormControl::BitBtn14Click()
{
    close();
}

bool TFormControl::FormClose()
{
    // The saved tariffs come back into force; an unsaved edit is dropped.
    const IoResult r = loadTariffs();
    if (!r.ok()) {
        m_messages.error(this, r.error);
        return false;
    }
    closeTables();
    return true;
}

void TFormControl::closeEvent(QCloseEvent* event)
{
    if (FormClose())
        event->accept();
    else
        event->ignore();
}

} // namespace quendrix
