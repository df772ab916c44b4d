#pragma once

#include <functional>

#include <QObject>
#include <QWidget>

class QLabel;
class QLineEdit;
class QStackedWidget;
class QToolButton;

// Carries the search text between the search button, the field and the page. A null text
// means the search field is closed; the empty text opens it.
class AppBarController : public QObject {
    Q_OBJECT
public:
    QString searchText;
    // Opens, updates or (with a null text) closes the search field.
    void send(const QString& text);
    void dispose() { disposed_ = true; }
    bool disposed() const { return disposed_; }

signals:
    void searchChanged(const QString& text);

private:
    bool disposed_ = false;
};

struct AppBarOptions {
    QList<QWidget*> actions;
    QWidget* actionsTitle = nullptr;
    QWidget* titleBadge = nullptr;
    bool automaticallyImplyLeading = true;
};

// The standard bar of a page: back arrow, a left-aligned title cut at any character, an extra
// title widget, a badge, and the page's actions at the right end.
class AppBarWidget : public QWidget {
    Q_OBJECT
public:
    using Options = AppBarOptions;
    explicit AppBarWidget(const QString& title, Options options = {}, QWidget* parent = nullptr);
    QString title() const { return title_; }
    void setTitle(const QString& title);
    QToolButton* backButton() const { return back_; }
    QLabel* titleLabel() const { return titleLabel_; }
    QSize sizeHint() const override { return {400, 56}; }

    // A round icon action of the bar, found by its key.
    static QToolButton* action(int kind, const QString& tooltip, const QString& key, QWidget* parent = nullptr);

protected:
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    void elide();
    QString title_;
    QLabel* titleLabel_;
    QToolButton* back_;
    bool implyLeading_;
};

// The bar with a search button that turns into a search field. Every change in the field
// reaches `onChanged` at once; closing the search sends the empty text and then a null one.
class SearchBarWidget : public QWidget {
    Q_OBJECT
public:
    SearchBarWidget(const QString& title, const QString& hint, std::function<void(const QString&)> onChanged,
                    QList<QWidget*> actions = {}, AppBarController* appBarController = nullptr, QWidget* parent = nullptr);
    ~SearchBarWidget() override;

    bool searchOpen() const;
    QLineEdit* field() const { return field_; }
    QToolButton* searchButton() const { return search_; }
    QToolButton* clearButton() const { return clear_; }
    AppBarWidget* closedBar() const { return closed_; }
    AppBarController* controller() const { return controller_; }
    QSize sizeHint() const override { return {400, searchOpen() ? 60 : 56}; }

private:
    void apply(const QString& text);
    std::function<void(const QString&)> onChanged_;
    AppBarController* controller_;
    bool ownsController_;
    QStackedWidget* stack_;
    AppBarWidget* closed_;
    QLineEdit* field_;
    QToolButton* search_;
    QToolButton* clear_;
    bool applying_ = false;
};
