/*
 * Runs the card generator window. The create button gathers the inputs into an order, has it
 * checked and hands it to the card run, which reports each card and its end through signals; the
 * window then unlocks, rereads the table and passes the result on. The table, the run and the grid
 * share one card table, so the table is not switched while a run is going. The grid sees it
 * through a proxy model with the same row numbers, which lets a row found in the table be selected
 * in the grid directly.
 */
#include "TForm2.h"

#include "CardGridModel.h"
#include "CardInputs.h"
#include "Clock.h"
#include "Messages.h"
#include "Named.h"
#include "RandomSource.h"
#include "ReadingOrderDelegate.h"
#include "ServerTexts.h"
#include "TForm3.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>

namespace quendrix {

// The run is given the table, so the table has to be constructed first; the order of the members
// in the class sees to that. The controls come next because they attach the grid to the table's
// model.
TForm2::TForm2(DrivePaths drive, Messages& messages, const Clock& clock, RandomSource& random,
               QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint |
                          Qt::MSWindowsFixedSizeDialogHint)
    , m_drive(drive)
    , m_messages(messages)
    , m_clock(clock)
    , m_beep([] { QApplication::beep(); })
    , m_table(drive)
    , m_run(m_table, random)
    , m_prices(drive)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(cardGeneratorText);
    buildControls();
    setFixedSize(787, 542);
    connect(&m_run, &CardRun::cardMade, this, &TForm2::onCardMade);
    connect(&m_run, &CardRun::finished, this, &TForm2::onRunFinished);
}

TForm2::~TForm2() = default;

void TForm2::setBusyTimeoutMs(int ms)
{
    m_table.setBusyTimeoutMs(ms);
}

void TForm2::buildControls()
{
    auto* top = new QHBoxLayout;

    auto* countBox = new QVBoxLayout;
    countBox->addWidget(named(new QLabel(newCardCountText), "Label1"));
    m_edit1 = named(new QLineEdit(firstCardCount()), "Edit1");
    // Every edit of the operator's, typed or pasted; keys that change no text
    // (Tab, Enter, arrows, Home, End, copy) never come here.
    connect(m_edit1, &QLineEdit::textEdited, this, &TForm2::countEdited);
    countBox->addWidget(m_edit1);
    countBox->addStretch();
    top->addLayout(countBox);

    auto* categoryFrame = named(new QGroupBox(cardCategoryText), "GroupBox1");
    auto* categoryLayout = new QVBoxLayout(categoryFrame);
    // The position in these arrays is what orderInputs() uses to find the chosen category, so the
    // captions here and the categories there must keep the same order.
    const char* categoryNames[] = {"RadioButton1", "RadioButton2", "RadioButton3", "RadioButton4"};
    const QString categoryCaptions[] = {quarterHourText, halfHourText, hourText, twoHoursText};
    for (int i = 0; i < 4; ++i) {
        m_categories[i] = named(new QRadioButton(categoryCaptions[i]), categoryNames[i]);
        categoryLayout->addWidget(m_categories[i]);
    }
    m_categories[0]->setChecked(true);
    top->addWidget(categoryFrame);

    auto* kindFrame = named(new QGroupBox(cardKindText), "GroupBox2");
    auto* kindLayout = new QVBoxLayout(kindFrame);
    m_games = named(new QRadioButton(gamesText), "RadioButton5");
    m_internet = named(new QRadioButton(internetText), "RadioButton6");
    m_games->setChecked(true);
    kindLayout->addWidget(m_games);
    kindLayout->addWidget(m_internet);
    kindLayout->addStretch();
    top->addWidget(kindFrame);

    auto* priceFrame = named(new QGroupBox(tariffPerMinuteText), "GroupBox3");
    auto* priceLayout = new QGridLayout(priceFrame);
    m_edit2 = named(new QLineEdit(QStringLiteral("0.5")), "Edit2");
    m_edit3 = named(new QLineEdit(QStringLiteral("0.5")), "Edit3");
    auto* bitBtn2 = named(new QPushButton(changeText), "BitBtn2");
    priceLayout->addWidget(named(new QLabel(gamesText), "Label2"), 0, 0);
    priceLayout->addWidget(m_edit2, 0, 1);
    priceLayout->addWidget(named(new QLabel(internetText), "Label3"), 1, 0);
    priceLayout->addWidget(m_edit3, 1, 1);
    priceLayout->addWidget(bitBtn2, 2, 0, 1, 2);
    top->addWidget(priceFrame);
    top->addStretch();

    auto* runRow = new QHBoxLayout;
    m_bitBtn1 = named(new QPushButton(createCardsText), "BitBtn1");
    m_bitBtn1->setMinimumWidth(180);
    m_progress = named(new QProgressBar, "ProgressBar1");
    // An empty bar at rest: a range of 0 to 0 would make Qt show the moving busy indicator
    // instead.
    m_progress->setRange(0, 1);
    m_progress->setValue(0);
    runRow->addWidget(m_bitBtn1);
    runRow->addWidget(m_progress, 1);

    m_grid = named(new QTableView, "DBGrid1");
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // The row's Auto already numbers it; a narrow column clips its text as it is.
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setMinimumSectionSize(16);
    m_grid->verticalHeader()->setDefaultSectionSize(20);
    m_grid->setTextElideMode(Qt::ElideNone);
    m_grid->setWordWrap(false);
    // The narrow columns were drawn for an 8-point font.
    QFont gridFont = m_grid->font();
    gridFont.setPointSize(8);
    m_grid->setFont(gridFont);
    m_gridModel = new CardGridModel(this);
    m_gridModel->setSourceModel(m_table.model());
    m_grid->setModel(m_gridModel);
    // The view does not take ownership of its delegate, so the delegate is given the grid as its
    // parent.
    m_grid->setItemDelegate(new ReadingOrderDelegate(m_grid));
    // The header's own minimum follows the widest glyph of the font, which for
    // an Arabic font is wider than the narrow columns.
    m_grid->horizontalHeader()->setMinimumSectionSize(20);
    // Each read of the table brings new header sections: size them again.
    connect(m_gridModel, &QAbstractItemModel::modelReset, this, &TForm2::applyColumnWidths);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(named(new QLabel(cardNumberText), "Label4"));
    m_edit4 = named(new QLineEdit, "Edit4");
    bottom->addWidget(m_edit4);
    bottom->addStretch();
    auto* bitBtn3 = named(new QPushButton(printText), "BitBtn3");
    auto* button1 = named(new QPushButton(QStringLiteral("Button1")), "Button1");
    auto* button2 = named(new QPushButton(QStringLiteral("Button2")), "Button2");
    auto* bitBtn4 = named(new QPushButton(closeText), "BitBtn4");
    for (QPushButton* b : {bitBtn3, button1, button2, bitBtn4})
        bottom->addWidget(b);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(runRow);
    layout->addWidget(m_grid, 1);
    layout->addLayout(bottom);

    connect(m_bitBtn1, &QPushButton::clicked, this, &TForm2::BitBtn1Click);
    connect(bitBtn2, &QPushButton::clicked, this, &TForm2::BitBtn2Click);
    connect(bitBtn3, &QPushButton::clicked, this, &TForm2::BitBtn3Click);
    connect(bitBtn4, &QPushButton::clicked, this, &TForm2::BitBtn4Click);
    connect(button1, &QPushButton::clicked, this, &TForm2::Button1Click);
    connect(button2, &QPushButton::clicked, this, &TForm2::Button2Click);
    connect(m_edit4, &QLineEdit::textChanged, this, &TForm2::Edit4Change);

    // What a run is made of stays as it was when the run began.
    m_lockedDuringRun = {m_edit1, categoryFrame, kindFrame, m_edit2, m_edit3, button1, button2};
}

// Runs after each reset of the grid's model. Columns not listed here keep the width the header
// gives them.
void TForm2::applyColumnWidths()
{
    const std::pair<int, int> widths[] = {{CardGridModel::AutoColumn, 38},
                                          {CardGridModel::NumColumn, 93},
                                          {CardGridModel::UsedColumn, 63},
                                          {CardGridModel::CostColumn, 45},
                                          {CardGridModel::UseFirstTimeColumn, 74}};
    for (const auto& [column, width] : widths)
        m_grid->setColumnWidth(column, width);
}

void TForm2::showEvent(QShowEvent* event)
{
    if (!m_centred) {
        m_centred = true;
        // Only the first show centres the window; later ones leave it where the operator put it.
        // With 1920 by 1040 available the middle is (959, 519), that of the 787 by 542 window is
        // (393, 270), and the window moves to (566, 249).
        if (const QScreen* s = screen())
            move(s->availableGeometry().center() - rect().center());
    }
    QWidget::showEvent(event);
}

void TForm2::countEdited(const QString& text)
{
    if (countBoxAccepts(text))
        return;
    m_beep();
    // clear() does not send textEdited, so this does not come back into countEdited().
    m_edit1->clear();
}

// Takes a snapshot of the controls. The prices and the count go along as raw text, since
// checkCardOrder() does the judging.
CardOrderInputs TForm2::orderInputs() const
{
    CardOrderInputs in;
    in.gamesPrice = m_edit2->text();
    in.internetPrice = m_edit3->text();
    in.count = m_edit1->text();
    const CardCategory categories[] = {CardCategory::QuarterHour, CardCategory::HalfHour,
                                       CardCategory::Hour, CardCategory::TwoHours};
    // Radio buttons in one group box exclude each other and the first starts checked, so one of
    // the four matches.
    for (int i = 0; i < 4; ++i) {
        if (m_categories[i]->isChecked())
            in.category = categories[i];
    }
    in.kind = m_internet->isChecked() ? CardKind::Internet : CardKind::Games;
    in.tableOpen = m_table.isOpen();
    return in;
}

void TForm2::BitBtn1Click()
{
    // The button stays enabled during a run, when it shows card numbers, so a second click has to
    // be stopped here.
    if (m_run.isRunning())
        return;
    const Result<CardOrder> checked = checkCardOrder(orderInputs());
    if (!checked) {
        tell(refusalOf(checked.error()));
        return;
    }
    const CardOrder& order = *checked;
    showLastRow();
    // The inputs are locked and the bar is set before the run starts, so its first signal finds
    // both ready. For an order of 50 cards the bar runs from 0 to 50.
    setRunning(true);
    m_progress->setRange(0, order.count);
    m_progress->setValue(0);
    m_run.start(order.spec, order.count);
}

// Shows why an input was refused, as an error or as a plain message, and puts the count box back
// to its first value if the refusal asks for that.
void TForm2::tell(const CardInputRefusal& refusal)
{
    if (refusal.platformError)
        m_messages.error(this, refusal.text);
    else
        m_messages.say(this, refusal.text);
    if (refusal.resetCount)
        m_edit1->setText(firstCardCount());
}

// Locks only what decides the cards being made and the table they go into. Searching, printing,
// saving prices and closing stay available.
void TForm2::setRunning(bool running)
{
    for (QWidget* w : std::as_const(m_lockedDuringRun))
        w->setEnabled(!running);
}

// The create button doubles as the display of the latest card number. The total is not needed
// here, because the bar's range already holds it.
void TForm2::onCardMade(const QString& num, int made, int)
{
    m_bitBtn1->setText(num);
    m_progress->setValue(made);
}

// A run that failed part way has still made cards, so the table is reread and batchMade is sent
// before the error is looked at. If 30 of 50 were made, listeners get batchMade with 30, then the
// operator sees the error, and runFinished comes last with the same text.
void TForm2::onRunFinished(const QString& error)
{
    m_bitBtn1->setText(createCardsText);
    setRunning(false);
    m_table.refresh();
    showLastRow();
    if (m_run.made() > 0)
        emit batchMade(m_run.spec(), m_run.made());
    if (!error.isEmpty())
        m_messages.error(this, error);
    emit runFinished(error);
}

void TForm2::showLastRow()
{
    QAbstractItemModel* model = m_table.model();
    // The model loads its rows in portions and rowCount() counts only those loaded, so the true
    // last row is known once nothing is left to fetch. An empty table leaves the grid alone.
    while (model->canFetchMore({}))
        model->fetchMore({});
    if (model->rowCount() > 0)
        moveGridTo(model->rowCount() - 1);
}

// The row is one of the table's model and must already be loaded there; the proxy keeps the same
// numbering.
void TForm2::moveGridTo(int row)
{
    const QModelIndex index = m_gridModel->index(row, 0);
    m_grid->setCurrentIndex(index);
    m_grid->scrollTo(index);
}

void TForm2::BitBtn2Click()
{
    if (const Result<> saved = m_prices.save(m_edit2->text(), m_edit3->text()); !saved)
        tell(refusalOf(saved.error()));
    else
        m_messages.say(this, savedText);
}

void TForm2::BitBtn3Click()
{
    // Each preview has a report form of its own, freed when the preview closes.
    auto* form = new TForm3(m_drive, m_clock, m_messages, this);
    if (const QString error = form->preview(this); !error.isEmpty()) {
        // No preview opened, so previewClosed cannot be relied on to free the form.
        delete form;
        m_messages.error(this, error);
        return;
    }
    // The signal comes from the form itself, so it is deleted later, from the event loop, and not
    // while it is still sending.
    connect(form, &TForm3::previewClosed, form, &QObject::deleteLater);
}

void TForm2::BitBtn4Click()
{
    // As the title bar's close box does: the Card program, whose only window
    // this is, ends; in the server the window only hides.
    close();
}

void TForm2::Button1Click()
{
    chooseTable(CardDatabase::Which::TempCards);
}

void TForm2::Button2Click()
{
    chooseTable(CardDatabase::Which::Cards);
}

void TForm2::chooseTable(CardDatabase::Which which)
{
    // The two table buttons are locked during a run, but their slots are public and can be called
    // without them.
    if (m_run.isRunning())
        return;
    if (const QString error = m_table.open(which); !error.isEmpty())
        m_messages.error(this, error);
}

void TForm2::Edit4Change(const QString& text)
{
    // A miss, or no table open, leaves the grid where it is, without a word.
    const int row = m_table.rowOfNum(text);
    if (row < 0)
        return;
    QAbstractItemModel* model = m_table.model();
    // The search may find a row the grid has not loaded yet. For row 700 with 300 rows loaded,
    // portions are fetched until the count passes 700, and no further.
    while (model->rowCount() <= row && model->canFetchMore({}))
        model->fetchMore({});
    // The rows can run out before the found one is reached; the grid then stays where it is.
    if (row < model->rowCount())
        moveGridTo(row);
}

} // namespace quendrix
