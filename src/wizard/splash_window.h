// SplashWindow (formerly Tsplash_frm)
#pragma once

#include "wizard/catalog_refresh.h"

#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>

class QLabel;

namespace newsvane {

class QueryModule;

// The splash window the reader shows while it starts: it tests the network
// and, when there is a connection, runs the catalog refresh.
class SplashWindow : public QWidget {
    Q_OBJECT
  public:
    // network_test tells whether there is a connection (check_network by default).
    explicit SplashWindow(QueryModule& db, QWidget* parent = nullptr,
                          const std::function<bool()>& network_test = {});

    // Shows a message line and paints it at once.
    void pokaz_komunikat(const QString& text);
    // Every message line shown so far, in order.
    const QStringList& messages() const { return messages_; }
    // The one-shot work, fired about a second after the splash is shown.
    void Timer1Timer();

  signals:
    void finished();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    QueryModule& db_;
    bool connected_ = false;
    QTimer timer1_;
    QLabel* komunikat_lbl_ = nullptr;
    QStringList messages_;
};

// Shows the splash and returns once it has done its work and closed.
void pokaz_splash(QueryModule& db);

// The main window's report of a refresh: the "Nowe Kanały" button shows once
// there is a new entry; each insert is named in the status panel.
CatalogRefreshReport main_window_report(QWidget* new_channels_button, QLabel* status_panel);

} // namespace newsvane
