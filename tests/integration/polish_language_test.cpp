/*
 * Checks the Polish count phrasing from polish_count, and that install_polish_translations makes
 * Qt's own dialog texts Polish even when LANG names English.
 */
#include "integration/polish_language.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLocale>

using namespace newsvane;

TEST(PolishPlural, CountsTakeTheirNounForm) {
    struct Case {
        long long count;
        const char* expected;
    };
    // Traced from the table: 1 takes the first form; 2–4, 22–24 and 102 take the second; 12–14 and
    // 112 take the third, as 0, 5, 11, 25 and 1000 do. The tens digit therefore matters as well as
    // the last one.
    const Case cases[] = {
        {0, "0 adresów"},     {1, "1 adres"},      {2, "2 adresy"},      {4, "4 adresy"},
        {5, "5 adresów"},     {11, "11 adresów"},  {12, "12 adresów"},   {14, "14 adresów"},
        {21, "21 adresów"},   {22, "22 adresy"},   {24, "24 adresy"},    {25, "25 adresów"},
        {101, "101 adresów"}, {102, "102 adresy"}, {112, "112 adresów"}, {1000, "1000 adresów"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(polish_count(c.count, QStringLiteral("adres"), QStringLiteral("adresy"),
                               QStringLiteral("adresów")),
                  QString::fromUtf8(c.expected));
}

// Whatever LANG says, Qt's stock texts come out Polish.
TEST(PolishTranslations, StockDialogTextsArePolish) {
    // LANG is set to English before installing, so a Polish result cannot come from the
    // environment.
    qputenv("LANG", "en_US.UTF-8");
    EXPECT_EQ(install_polish_translations(), 2);
    EXPECT_EQ(QLocale().language(), QLocale::Polish);
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Anuluj"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("&Tak"));
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Szukaj w:"));
    EXPECT_EQ(QCoreApplication::translate("QWebEnginePage", "Back"), QStringLiteral("Wstecz"));
}
