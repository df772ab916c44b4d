#pragma once

#include <functional>

#include "shared/classes/background.h"
#include "shared/components/scaffolds/scaffold_form.h"

// The form controller of one record over its service. The record is taken from the form on the
// UI thread, the service call (the local transaction, and first the centralised base's call when
// it is active) runs on the background pool, and the stored record comes back to the UI thread.
template <typename Dto>
class RecordFormController : public IFormController {
public:
    // Service calls, run on a worker: they get a copy of the record and touch no store or widget.
    using Storer = std::function<Dto(Dto)>;

    QCoro::Task<void> save() final
    {
        Storer store = storer();
        Dto record = recordToSave();
        auto work = [store, record] { return store(record); };
        QCoro::Task<Dto> running = Background::run(work);
        Dto stored = co_await std::move(running);
        saved(stored);
    }
    QCoro::Task<void> deleteRecord() final
    {
        Storer remove = remover();
        Dto record = recordToSave();
        auto work = [remove, record] { return remove(record); };
        QCoro::Task<Dto> running = Background::run(work);
        Dto removed = co_await std::move(running);
        deleted(removed);
    }

protected:
    // UI thread: the record as the form holds it.
    virtual Dto recordToSave() const = 0;
    // The service calls that store and delete a record.
    virtual Storer storer() const = 0;
    virtual Storer remover() const = 0;
    // UI thread: the record as stored or deleted.
    virtual void saved(const Dto& record) = 0;
    virtual void deleted(const Dto& record) = 0;
};
