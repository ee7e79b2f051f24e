/*
 * Tests the choice tables behind the channel period and interval boxes, the yes/no question
 * dialog, the channel properties form and the about box. The later tests use the ReaderTest
 * fixture's db, prompter and window. prompter.on_dialog runs while a dialog is being shown, so its
 * checks and its closing click happen before the opening call returns.
 */
#include "reader_fixture.h"

#include "integration/choice_tables.h"
#include "reader/about_dialog.h"
#include "reader/channel_properties_dialog.h"
#include "reader/yes_no_dialog.h"

#include <QComboBox>
#include <QKeySequence>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace newsvane::test {
namespace {

// There are 13 periods, from "1 dzień " to "1 rok " (365 days), and the default index selects 30
// days. The same index selects 8 in the 19 intervals, which end at 180. retention_index_of gives
// 11 for 120 days and -1 for 7, a value not in the table. The trailing spaces belong to the texts.
TEST(ChoiceTables, HoldThePeriodsWithTheirDefaults) {
    const auto& periods = retention_choices();
    ASSERT_EQ(periods.size(), 13);
    EXPECT_EQ(periods.first().text, QStringLiteral("1 dzień "));
    EXPECT_EQ(periods.last().text, QStringLiteral("1 rok "));
    EXPECT_EQ(periods.last().days, 365);
    EXPECT_EQ(periods[kDefaultChoiceIndex].days, 30);
    ASSERT_EQ(interval_choices().size(), 19);
    EXPECT_EQ(interval_choices()[kDefaultChoiceIndex], 8);
    EXPECT_EQ(interval_choices().last(), 180);
    EXPECT_EQ(retention_index_of(120), 11);
    EXPECT_EQ(retention_index_of(7), -1);
}

TEST(QuestionDialog, KeysAnswerAndAMissingSecondLineShowsADot) {
    const struct {
        int key;
        int result;
    } cases[] = {{Qt::Key_Return, QDialog::Accepted}, {Qt::Key_Escape, QDialog::Rejected}};
    // Each key gets a fresh dialog. Return accepts, Escape rejects, and both close the dialog.
    // Given only two strings, line2 falls back to ".".
    for (const auto& c : cases) {
        SCOPED_TRACE(QKeySequence(c.key).toString().toStdString());
        YesNoDialog question;
        question.set_question(QStringLiteral("Usuwanie kanału"), QStringLiteral("Czy na pewno?"));
        EXPECT_EQ(question.windowTitle(), QStringLiteral("Usuwanie kanału"));
        EXPECT_EQ(question.line2(), QStringLiteral("."));
        EXPECT_EQ(question.yes_button()->text(), QStringLiteral("Tak [ENTER]"));
        EXPECT_EQ(question.no_button()->text(), QStringLiteral("Nie [ESC]"));
        question.show();
        QTest::keyClick(&question, static_cast<Qt::Key>(c.key));
        EXPECT_EQ(question.result(), c.result);
        EXPECT_FALSE(question.isVisible());
    }
    // With a third string that string becomes line2, and the dialog has a fixed 374x199 size.
    YesNoDialog two_lines;
    two_lines.set_question(QStringLiteral("Newsvane"), QStringLiteral("Czy chcesz, aby Newsvane "),
                           QStringLiteral("był domyślnym czytnikiem RSS?"));
    EXPECT_EQ(two_lines.line2(), QStringLiteral("był domyślnym czytnikiem RSS?"));
    EXPECT_EQ(two_lines.size(), QSize(374, 199));
}

class DialogsTest : public ReaderTest {};

TEST_F(DialogsTest, PropertiesOpenWithTheDefaultsOfTheBoxes) {
    // A new form starts on the default choices "30 dni " and "8", and the password field masks its
    // input.
    ChannelPropertiesDialog form(*db, prompter);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Właściwości kanału"));
    EXPECT_EQ(form.period_box()->currentText(), QStringLiteral("30 dni "));
    EXPECT_EQ(form.minutes_box()->currentText(), QStringLiteral("8"));
    EXPECT_EQ(form.password_edit()->echoMode(), QLineEdit::Password);
    // A stored period of 365 days selects "1 rok " when the row is loaded. Cancel leaves the form
    // rejected.
    TKanalTree stored = row(5000);
    stored.kanal_del_okres = 365;
    form.set_row(stored);
    EXPECT_EQ(form.period_box()->currentText(), QStringLiteral("1 rok "));
    QTest::mouseClick(form.cancel_button(), Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Rejected);
}

TEST_F(DialogsTest, AboutBoxShowsTheVersionAndTheInstallationId) {
    // The about box shows the program name, three spaces and a four-part dotted version, plus the
    // database's installation id. The prompter records its title.
    open_window();
    ASSERT_FALSE(db->installation_id().isEmpty());
    prompter.on_dialog = [&](QDialog& dialog) {
        auto& about = dynamic_cast<AboutDialog&>(dialog);
        EXPECT_EQ(about.product_line(),
                  QStringLiteral("Newsvane   ") + QStringLiteral(NEWSVANE_VERSION));
        EXPECT_EQ(QStringLiteral(NEWSVANE_VERSION).split(QLatin1Char('.')).size(), 4);
        EXPECT_EQ(about.installation_id_text(), db->installation_id());
        QTest::mouseClick(about.close_button(), Qt::LeftButton);
    };
    window->o_programie();
    EXPECT_EQ(prompter.dialogs, QStringList({QStringLiteral("O programie")}));
}

} // namespace
} // namespace newsvane::test
