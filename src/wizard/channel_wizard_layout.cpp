// Building the wizard's window: the side picture, the header with the step
// caption and the description lines, the five pages, the buttons and the
// status bar.
#include "integration/choice_tables.h"
#include "integration/folders.h"
#include "wizard/channel_wizard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace newsvane {

namespace {

// Makes a label in the widget's own font, set to bold.
QLabel* bold_label(const QString& text) {
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

} // namespace

// Builds every widget before the constructor fills them. Pages are added in index order, so the
// stack index equals current_page_. Page 4 is an empty widget, since reaching it either runs the
// address road and accepts or steps back.
void ChannelWizard::build_window() {
    setWindowTitle(QStringLiteral("Kreator "));
    // Staying on top keeps the wizard above other windows, also while it waits on downloads.
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(720, 520);

    picture_ = new QLabel;
    // A missing picture file gives a null pixmap, so the label stays blank at its fixed width.
    picture_->setPixmap(QPixmap(program_file(QStringLiteral("img/bok.jpg"))));
    picture_->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    picture_->setFixedWidth(160);

    pages_ = new QStackedWidget;
    pages_->addWidget(build_page0());
    pages_->addWidget(build_page1());
    pages_->addWidget(build_page2());
    pages_->addWidget(build_page3());
    pages_->addWidget(new QWidget);

    wstecz_btn_ = new QPushButton(QStringLiteral("Wstecz"));
    dalej_btn_ = new QPushButton(QStringLiteral("Dalej"));
    anuluj_btn_ = new QPushButton(QStringLiteral("Anuluj"));
    // Dalej is the default button, so Enter steps forward on any page whenever Dalej is enabled.
    dalej_btn_->setDefault(true);
    // The clicks go through lambdas because the handlers are plain public methods, not declared
    // slots.
    connect(wstecz_btn_, &QPushButton::clicked, this, [this] { WsteczClick(); });
    connect(dalej_btn_, &QPushButton::clicked, this, [this] { DalejClick(); });
    connect(anuluj_btn_, &QPushButton::clicked, this, [this] { AnulujClick(); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(wstecz_btn_);
    buttons->addWidget(dalej_btn_);
    buttons->addSpacing(12);
    buttons->addWidget(anuluj_btn_);

    auto* right = new QVBoxLayout;
    right->addWidget(build_header());
    right->addWidget(pages_, 1);
    right->addLayout(buttons);

    auto* body = new QHBoxLayout;
    body->addWidget(picture_);
    body->addLayout(right, 1);

    // The status label stretches across the bar; the search writes its progress text there.
    status_bar_ = new QStatusBar;
    status_bar_->setSizeGripEnabled(false);
    status_lbl_ = new QLabel;
    status_bar_->addWidget(status_lbl_, 1);

    auto* outer = new QVBoxLayout(this);
    outer->addLayout(body, 1);
    outer->addWidget(status_bar_);
}

QWidget* ChannelWizard::build_header() {
    auto* header = new QWidget;
    caption_lbl_ = bold_label(QString());
    opis1_lbl_ = new QLabel;
    opis2_lbl_ = new QLabel;
    opis3_lbl_ = new QLabel;
    opis3_lbl_->setTextFormat(Qt::PlainText);
    auto* layout = new QVBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 4);
    layout->setSpacing(2);
    for (QLabel* label : {caption_lbl_, opis1_lbl_, opis2_lbl_, opis3_lbl_}) {
        label->setTextFormat(Qt::PlainText);
        layout->addWidget(label);
    }
    return header;
}

// Page 0. Pressing a catalog item and then clicking it call two separate handlers, with the press
// handler first.
QWidget* ChannelWizard::build_page0() {
    auto* page = new QWidget;
    katalog_tree_ = new QTreeWidget;
    katalog_tree_->setHeaderHidden(true);
    katalog_tree_->setColumnCount(1);
    connect(katalog_tree_, &QTreeWidget::itemPressed, this,
            [this](QTreeWidgetItem* item) { katalog_treeItemPressed(item); });
    connect(katalog_tree_, &QTreeWidget::itemClicked, this,
            [this] { pobierz_dane_dla_kanalu_newsvane(); });

    auto* opis_box = new QGroupBox(QStringLiteral("Opis"));
    opis_title_lbl_ = bold_label(QString());
    opis_text_lbl_ = new QLabel;
    opis_text_lbl_->setWordWrap(true);
    opis_text_lbl_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    opis_title_lbl_->setTextFormat(Qt::PlainText);
    opis_text_lbl_->setTextFormat(Qt::PlainText);
    auto* opis_layout = new QVBoxLayout(opis_box);
    opis_layout->addWidget(opis_title_lbl_);
    opis_layout->addWidget(opis_text_lbl_, 1);

    auto* catalog_row = new QHBoxLayout;
    catalog_row->addWidget(katalog_tree_, 3);
    catalog_row->addWidget(opis_box, 2);

    // The field starts with the scheme already filled in; set_adres replaces it only with a
    // non-blank address.
    adres_edt_ = new QLineEdit(QStringLiteral("http://"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bold_label(QStringLiteral("Wybierz z dostępnych kanałów Newsvane")));
    layout->addLayout(catalog_row, 1);
    layout->addWidget(new QLabel(QStringLiteral("Lub wpisz adres wybranego przez ciebie kanału")));
    layout->addWidget(adres_edt_);
    return page;
}

// Page 1 holds the address grid: a tick column sized to its content, with the address column
// taking the rest of the width.
QWidget* ChannelWizard::build_page1() {
    auto* page = new QWidget;
    progress_ = new QProgressBar;
    progress_->setRange(0, 100);
    progress_->setValue(0);
    adres_grid_ = new QTableWidget(0, 2);
    adres_grid_->setHorizontalHeaderLabels({QString(), QStringLiteral("Adres")});
    adres_grid_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    adres_grid_->horizontalHeader()->setStretchLastSection(true);
    // With no edit triggers the address text cannot be changed; ticking works through the check
    // flag set on each item.
    adres_grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    adres_grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Each tick change rechecks whether Dalej may be enabled. fill_address_grid blocks this signal
    // while it builds rows.
    connect(adres_grid_, &QTableWidget::itemChanged, this, [this] { update_next_button(); });
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(progress_);
    layout->addWidget(adres_grid_, 1);
    return page;
}

// Page 2 only displays the chosen addresses; with no selection it has nothing to act on.
QWidget* ChannelWizard::build_page2() {
    auto* page = new QWidget;
    wybrane_lst_ = new QListWidget;
    wybrane_lst_->setSelectionMode(QAbstractItemView::NoSelection);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bold_label(QStringLiteral("Wybrałeś następujące kanały")));
    layout->addWidget(wybrane_lst_, 1);
    layout->addWidget(new QLabel(QStringLiteral("Aby kontynuować wciśnij >>Dalej<<")));
    return page;
}

// Page 3 holds the folder tree and the settings that the address road reads when leaving this
// page.
QWidget* ChannelWizard::build_page3() {
    auto* page = new QWidget;
    grupy_tree_ = new QTreeWidget;
    grupy_tree_->setHeaderHidden(true);
    grupy_tree_->setColumnCount(1);

    okres_cmb_ = new QComboBox;
    // The interval items are the minute numbers as text, which run_address_road reads back with
    // toInt.
    for (int minutes : interval_choices())
        okres_cmb_->addItem(QString::number(minutes));
    // Both combos start at the same default index into their tables.
    okres_cmb_->setCurrentIndex(kDefaultChoiceIndex);
    usun_cmb_ = new QComboBox;
    for (const RetentionChoice& choice : retention_choices())
        usun_cmb_->addItem(choice.text, choice.days);
    usun_cmb_->setCurrentIndex(kDefaultChoiceIndex);
    powiadomienia_chk_ = new QCheckBox(QStringLiteral("Okno powiadamiania"));
    // Notifications start on, which gives 1 in the settings unless the box is unticked.
    powiadomienia_chk_->setChecked(true);
    dodaj_katalog_btn_ = new QPushButton(QStringLiteral("Dodaj katalog"));
    connect(dodaj_katalog_btn_, &QPushButton::clicked, this, [this] { dodaj_katalog_btnClick(); });

    auto* interval_row = new QHBoxLayout;
    interval_row->addWidget(new QLabel(QStringLiteral("Aktualizuj co")));
    interval_row->addWidget(okres_cmb_);
    interval_row->addWidget(new QLabel(QStringLiteral("minut")));
    interval_row->addStretch();
    auto* retention_row = new QHBoxLayout;
    retention_row->addWidget(new QLabel(QStringLiteral("Usuń starsze niż")));
    retention_row->addWidget(usun_cmb_);
    retention_row->addStretch();
    auto* bottom_row = new QHBoxLayout;
    bottom_row->addWidget(powiadomienia_chk_);
    bottom_row->addStretch();
    bottom_row->addWidget(dodaj_katalog_btn_);

    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bold_label(QStringLiteral("Dodaj do grupy")));
    layout->addWidget(grupy_tree_, 1);
    layout->addLayout(interval_row);
    layout->addLayout(retention_row);
    layout->addLayout(bottom_row);
    return page;
}

} // namespace newsvane
