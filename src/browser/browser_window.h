// BrowserWindow (formerly TdspD_frm)
#pragma once

#include <QMainWindow>
#include <QStringList>

#include <functional>

class QLineEdit;
class QWebEngineView;
class QAction;

namespace newsvane {

class PageView;

// The stand-alone browser window: a banner strip, an address box with a tool
// bar, the page pane and a "Zamknij" button. Only the reader and the pop-up
// start it, passing the launch token first; started any other way it says so,
// locks the address box and loads nothing from its arguments.
class BrowserWindow : public QMainWindow {
    Q_OBJECT
  public:
    using Warn = std::function<void(QWidget* parent, const QString& text)>;

    // `arguments` are the program's arguments without the program path:
    // token, page address, caption, text, link address.
    BrowserWindow(const QStringList& arguments, const QString& token, Warn warn = {});

    QLineEdit* address_box() const { return adres_edt_; }
    QWebEngineView* page_pane() const { return page_; }
    PageView* banner_pane() const { return banner_; }
    QString link_address() const { return link_address_; }
    QAction* action(const QString& hint) const;

  private:
    void build_layout();
    QWidget* build_top_panel();
    QWidget* build_bottom_panel();
    void add_tool_actions(class QToolBar* bar);
    void apply_arguments(const QStringList& arguments, bool token_ok);
    void load_banner();
    void go_to_typed_address();
    void show_load_state(int progress);

    QLineEdit* adres_edt_ = nullptr;
    PageView* banner_ = nullptr;
    QWebEngineView* page_ = nullptr;
    QString link_address_;
    QList<QAction*> actions_;
};

// True when `given` is the launch token, compared without regard to case.
bool launch_token_matches(const QString& given, const QString& token);

} // namespace newsvane
