#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include <QVariant>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include "shared/dtos/base_dto_fields.h"
#include "shared/module/router.h"
#include "shared/repositories/on_data_changed_controller.h"
#include "shared/stores/observable.h"

class AppBarController;
class LoadWidget;
class NenhumRegistroWidget;
class QLabel;
class QListView;
class QStackedWidget;
class QToolButton;

// What the standard list needs of its controller.
template <typename T>
class IDefaultListController : public OnDataChangedController<T> {
public:
    // Every record to list, usually sorted; asked for once per page.
    virtual QCoro::Task<std::vector<T>> fetch() = 0;
    // The records of `list` that match `text` (never null), in their order.
    virtual std::vector<T> where(const std::vector<T>& list, const QString& text) = 0;
    virtual void sort(std::vector<T>& list) = 0;
    virtual QCoro::Task<void> onTap(const T& record) = 0;
    virtual QCoro::Task<void> addItem() = 0;
};

// The content of one row.
struct ListTile {
    QString title;
    QString subtitle;
    QString trailing;
    // Shown in a round badge before the title (a letter); a null text draws none.
    QString leading = {};
};

template <typename T>
struct DefaultListItem {
    ListTile listTile;
    T value;
    // What a tap returns in selection mode; the record itself by default.
    std::function<QCoro::Task<QVariant>(const T&)> onPop;
};

struct DefaultListInfo {
    QString title;
    QString text;
};

struct DefaultListOptions {
    bool useSearch = true;
    bool searchBarAutoSelected = false;
    QWidget* floatingActionButton = nullptr;
    bool visibilityFloatActionButton = true;
    std::optional<DefaultListInfo> info;
};

// The page part of the standard list, independent of the record type.
class DefaultListPage : public QWidget, public IPopGuard {
    Q_OBJECT
public:
    ~DefaultListPage() override;
    bool podeSair() override;

    QListView* listView() const { return list_; }
    QToolButton* fab() const { return fab_; }
    class SearchBarWidget* searchBar() const { return searchBar_; }
    // Which view the body shows now: "loading", "error", "empty" or "rows".
    QString bodyState() const;
    QString errorText() const;
    // Taps row `row` as the user would.
    void tapRow(int row);

protected:
    DefaultListPage(const QString& title, DefaultListOptions options);
    virtual int shownCount() const = 0;
    virtual ListTile tileAt(int row) const = 0;
    // A circle with this letter before the title; a null text draws none, an empty one an empty circle.
    virtual QString leadingAt(int row) const { return tileAt(row).leading; }
    // The "habilitado" pill at the end of the row.
    virtual bool habilitadoAt(int /*row*/) const { return false; }
    virtual void activate(int row) = 0;
    virtual QCoro::Task<void> addItem() = 0;
    virtual void search(const QString& text) = 0;
    // Called by the derived page once it can answer for its rows.
    void ready();
    void showLoading();
    void showError(const QString& text);
    // After the records changed: the rows, or the empty view when there is no record at all.
    void showRows(bool noRecords);
    void resizeEvent(QResizeEvent*) override;

private:
    class Model;
    class Delegate;
    DefaultListOptions options_;
    QStackedWidget* body_;
    QListView* list_;
    Model* model_;
    LoadWidget* loading_;
    QLabel* error_;
    NenhumRegistroWidget* empty_;
    QToolButton* fab_ = nullptr;
    QWidget* customFab_ = nullptr;
    SearchBarWidget* searchBar_ = nullptr;
    AppBarController* autoSelected_ = nullptr;
};

namespace default_list_detail {
QString errorText(std::exception_ptr e);
void popWith(QWidget* page, const QVariant& result);
}  // namespace default_list_detail

// The standard list page over records of type T: loads once, filters in memory on every
// keystroke, and follows the saves and deletes its forms report.
template <typename T>
    requires BaseDto<T>
class DefaultList : public DefaultListPage {
public:
    using ItemBuilder = std::function<DefaultListItem<T>(const T&)>;

    DefaultList(std::shared_ptr<IDefaultListController<T>> controller, ItemBuilder itemBuilder, bool selectionMode,
                const QString& title, DefaultListOptions options = {})
        : DefaultListPage(title, std::move(options)), controller_(std::move(controller)),
          itemBuilder_(std::move(itemBuilder)), selectionMode_(selectionMode)
    {
        controller_->setOnDataChangedListener([this](const T& r, bool deleted) { onDataChanged(r, deleted); });
        ready();
        detach(load());
    }
    ~DefaultList() override { controller_->setOnDataChangedListener({}); }

    const std::vector<T>& full() const { return full_; }
    const std::vector<T>& shown() const { return shown_; }

    void search(const QString& text) override
    {
        searchText_ = text;
        shown_.clear();
        if (!full_.empty()) shown_ = controller_->where(full_, text.isNull() ? QStringLiteral("") : text);
        if (fetched_) showRows(full_.empty());
    }

    void onDataChanged(const T& record, bool deleted)
    {
        if (record.base.id) {
            auto it = std::find_if(full_.begin(), full_.end(), [&](const T& r) { return r.base.id == record.base.id; });
            if (it != full_.end()) full_.erase(it);
        }
        if (!deleted) {
            full_.push_back(record);
            controller_->sort(full_);
        }
        search(searchText_);
    }

protected:
    int shownCount() const override { return int(shown_.size()); }
    ListTile tileAt(int row) const override { return itemBuilder_(shown_.at(size_t(row))).listTile; }
    QCoro::Task<void> addItem() override { return controller_->addItem(); }
    void activate(int row) override
    {
        if (row < 0 || size_t(row) >= shown_.size()) return;
        const T value = shown_[size_t(row)];
        if (!selectionMode_) {
            detach(controller_->onTap(value));
            return;
        }
        detach([](QPointer<DefaultListPage> self, DefaultListItem<T> item) -> QCoro::Task<void> {
            QVariant result = QVariant::fromValue(item.value);
            if (item.onPop) result = co_await item.onPop(item.value);
            if (self) popWith(self, result);
        }(this, itemBuilder_(value)));
    }

private:
    static void popWith(QWidget* page, const QVariant& result);

    QCoro::Task<void> load()
    {
        QPointer<DefaultListPage> self(this);
        showLoading();
        std::vector<T> delivered;
        QString error;
        try {
            // Kept alive for its own coroutine: the page may be closed while it reads.
            const auto controller = controller_;
            delivered = co_await controller->fetch();
        } catch (...) {
            error = default_list_detail::errorText(std::current_exception());
        }
        if (!self) co_return;
        fetched_ = true;
        if (!error.isNull()) {
            showError(error);
            co_return;
        }
        if (full_.empty()) full_ = std::move(delivered);
        search(searchText_);
    }

    std::shared_ptr<IDefaultListController<T>> controller_;
    ItemBuilder itemBuilder_;
    bool selectionMode_;
    std::vector<T> full_;
    std::vector<T> shown_;
    QString searchText_;
    bool fetched_ = false;
};

template <typename T>
    requires BaseDto<T>
void DefaultList<T>::popWith(QWidget* page, const QVariant& result)
{
    default_list_detail::popWith(page, result);
}

// Wraps each widget in 16 px of horizontal padding.
namespace PaddingList {
QList<QWidget*> all(const QList<QWidget*>& widgets);
}
