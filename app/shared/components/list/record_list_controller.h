#pragma once

#include <algorithm>
#include <functional>
#include <memory>

#include <QStringList>
#include <QVariant>

#include "shared/classes/background.h"
#include "shared/components/list/default_list.h"
#include "shared/module/router.h"
#include "utilvano/extensions/string_extension.h"

// The list controller of one registration: the records come from the service on the background
// pool, sorted by a text key; the text search ignores case and accents and keeps a record when
// every typed word is part of one of the texts it offers; a tap opens the record's form
// (argument "dto") and the add button an empty one (at `addPath` when it has a page of its own).
template <typename T>
class RecordListController : public IDefaultListController<T> {
public:
    // Service calls, run on a worker.
    using Fetcher = std::function<std::vector<T>()>;

    // The form gets the tapped record as `recordArg`.
    RecordListController(std::shared_ptr<Router> router, QString formPath, QString addPath = QString(),
                         QString recordArg = QStringLiteral("dto"))
        : router_(std::move(router)), formPath_(std::move(formPath)), addPath_(addPath.isEmpty() ? formPath_ : std::move(addPath)),
          recordArg_(std::move(recordArg)) {}

    QCoro::Task<std::vector<T>> fetch() override
    {
        Fetcher read = fetcher();
        QCoro::Task<std::vector<T>> reading = Background::run(read);
        std::vector<T> all = co_await std::move(reading);
        if (!fetcherSorts()) sort(all);
        co_return all;
    }
    std::vector<T> where(const std::vector<T>& list, const QString& text) override
    {
        const QStringList words = folded(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.isEmpty()) return list;
        std::vector<T> out;
        for (const T& record : list) {
            QStringList texts = searchTexts(record);
            for (QString& t : texts) t = folded(t);
            const bool all = std::all_of(words.begin(), words.end(), [&](const QString& w) {
                return std::any_of(texts.begin(), texts.end(), [&](const QString& t) { return t.contains(w); });
            });
            if (all) out.push_back(record);
        }
        return out;
    }
    void sort(std::vector<T>& list) override
    {
        std::stable_sort(list.begin(), list.end(), [this](const T& a, const T& b) {
            return QString::localeAwareCompare(sortKey(a), sortKey(b)) < 0;
        });
    }
    QCoro::Task<void> onTap(const T& record) override
    {
        const QVariantMap args{{recordArg_, QVariant::fromValue(record)}};
        QCoro::Task<QVariant> opening = router_->push(formPath_, args);
        co_await std::move(opening);
    }
    QCoro::Task<void> addItem() override
    {
        const QVariantMap none;
        QCoro::Task<QVariant> opening = router_->push(addPath_, none);
        co_await std::move(opening);
    }

    // Lower case without accents.
    static QString folded(const QString& text) { return dobrarTexto(text); }

protected:
    virtual Fetcher fetcher() const = 0;
    // True when the fetcher hands the records already in the list's order.
    virtual bool fetcherSorts() const { return false; }
    virtual QStringList searchTexts(const T& record) const = 0;
    virtual QString sortKey(const T& record) const = 0;

private:
    std::shared_ptr<Router> router_;
    QString formPath_;
    QString addPath_;
    QString recordArg_;
};
