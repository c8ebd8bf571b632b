#pragma once

#include "CardInputs.h"
#include "CardPrices.h"
#include "CardRun.h"
#include "CardTable.h"

#include <QWidget>
#include <functional>

class QButtonGroup;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTableView;

namespace quendrix {

class CardGridModel;
class Clock;
class Messages;

// The card generator window: makes batches of cards in the chosen card
// table, shows that table, saves the card prices and opens the card list.
class TForm2 : public QWidget {
    Q_OBJECT
public:
    TForm2(DrivePaths drive, Messages& messages, const Clock& clock, RandomSource& random,
           QWidget* parent = nullptr);
    ~TForm2() override;

    // The system's beep, replaceable so tests can count it.
    void setBeep(std::function<void()> beep) { m_beep = std::move(beep); }
    // A write waits this long for another program's lock before it fails.
    void setBusyTimeoutMs(int ms);

    bool isRunning() const { return m_run.isRunning(); }
    CardTable& table() { return m_table; }

public slots:
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void BitBtn4Click();
    void Button1Click();
    void Button2Click();
    void Edit4Change(const QString& text);

signals:
    // The run that BitBtn1 started has ended; error is empty when it made every card.
    void runFinished(const QString& error);
    // A run made cards (made of them, all alike), whether or not it made every one.
    void batchMade(const quendrix::CardSpec& spec, int made);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    void chooseTable(CardDatabase::Which which);
    void setRunning(bool running);
    void onCardMade(const QString& num, int made, int count);
    void onRunFinished(const QString& error);
    void showLastRow();
    void moveGridTo(int row);
    void applyColumnWidths();
    void countEdited(const QString& text);
    CardOrderInputs orderInputs() const;
    void tell(const CardInputRefusal& refusal);

    DrivePaths m_drive;
    Messages& m_messages;
    const Clock& m_clock;
    std::function<void()> m_beep;
    CardTable m_table;
    CardRun m_run;
    CardPrices m_prices;
    bool m_centred = false;

    QLineEdit* m_edit1 = nullptr;
    QLineEdit* m_edit2 = nullptr;
    QLineEdit* m_edit3 = nullptr;
    QLineEdit* m_edit4 = nullptr;
    QRadioButton* m_categories[4] = {};
    QRadioButton* m_games = nullptr;
    QRadioButton* m_internet = nullptr;
    QPushButton* m_bitBtn1 = nullptr;
    QProgressBar* m_progress = nullptr;
    QTableView* m_grid = nullptr;
    CardGridModel* m_gridModel = nullptr;
    QList<QWidget*> m_lockedDuringRun;
};

} // namespace quendrix
