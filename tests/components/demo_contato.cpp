/*
 * Puts together a small contacts feature on top of the shared list, form and storage classes. The
 * module registers one service and one list controller, and its routes build pages from them on
 * demand. The form edits its controller's record in place; once the record is stored or deleted,
 * the controller passes it to that same list controller and closes the page. Binding has to happen
 * before the routes are requested, since they use the injector saved there.
 */
#include "demo_contato.h"

#include <algorithm>

#include "app_widget.h"
#include "shared/components/form/form_fields.h"
#include "shared/components/form/record_fields.h"
#include "shared/components/page_ui_widget.h"
#include "utilvano/extensions/string_extension.h"
#include "shared/module/router.h"
#include "shared/sqflite/creation_batch.h"


void ContatoRepositoryLocal::create(Batch& batch) const
{
    batch.add(QStringLiteral("CREATE TABLE contato (id_contato TEXT PRIMARY KEY NOT NULL, data_hora_criado TEXT, "
                             "data_hora_deletado TEXT, data_hora_ultima_alteracao TEXT, nome TEXT NOT NULL, telefone TEXT)"));
    // Deletion is a date written to the row, so the guard watches that column. It reads OLD.nome,
    // so renaming the contact in the same UPDATE does not get round it. ABORT undoes the statement
    // and gives the text as the SQLite error; setting the date back to NULL is let through.
    batch.add(QStringLiteral("CREATE TRIGGER contato_delete_guard BEFORE UPDATE OF data_hora_deletado ON contato "
                             "WHEN NEW.data_hora_deletado IS NOT NULL AND OLD.nome = 'Fornecedor fixo' "
                             "BEGIN SELECT RAISE(ABORT, 'Existem contas a pagar deste contato.'); END"));
}

// These names must match the columns in create() and the keys read in fromMap(); the base record
// supplies the id and date columns.
ColumnValues ContatoRepositoryLocal::toMap(const ContatoDto& r) const
{
    ColumnValues m = baseToMap(r.base);
    m.push_back({QStringLiteral("nome"), r.nome});
    m.push_back({QStringLiteral("telefone"), r.telefone});
    return m;
}

ContatoDto ContatoRepositoryLocal::fromMap(const Row& row) const
{
    // Positional initialisation: the values must follow the order in which ContatoDto declares its
    // fields.
    return {baseFromMap(row), row.text(u"nome"), row.text(u"telefone")};
}

void registerContatoTable()
{
    // This only registers the step; the table is created when the lambda is run with a batch. A
    // temporary repository is enough to supply the statements.
    CreationBatch::setTableStep(85, [](Batch& b) { ContatoRepositoryLocal().create(b); });
}

ContatoListController::Fetcher ContatoListController::fetcher() const
{
    // The failure text is copied when the fetcher is made, so changing it later affects the next
    // fetcher. The explicit return type is needed because a body that only throws would be deduced
    // as void.
    if (falhaFetch) return [falha = *falhaFetch]() -> std::vector<ContatoDto> { throw AppException(falha); };
    return [service = service_] { return service->getAll(); };
}

QCoro::Task<void> ContatoFormController::load()
{
    // The record is already in dto, so there is nothing to fetch. The co_return is what makes this
    // function a coroutine.
    isLoading = false;
    co_return;
}

ContatoFormController::Storer ContatoFormController::storer() const
{
    return [service = service_](ContatoDto record) { return service->saveOrUpdate(record); };
}

ContatoFormController::Storer ContatoFormController::remover() const
{
    // Returns the record it was given, so that a removal has the same signature as a save and
    // deleted() receives what was removed.
    return [service = service_](ContatoDto record) {
        service->deleteRecord(record);
        return record;
    };
}

void ContatoFormController::saved(const ContatoDto& record)
{
    // Updated first because the list is notified with dto, and the page closes last. The flag
    // tells the list whether the record was removed. ui is null until a page has been built.
    dto = record;
    list_->notifyOnDataChanged(dto, false);
    if (ui) ui->close();
}

void ContatoFormController::deleted(const ContatoDto& record)
{
    dto = record;
    list_->notifyOnDataChanged(dto, true);
    if (ui) ui->close();
}

ContatoFormPage::ContatoFormPage(std::shared_ptr<ContatoFormController> controller)
    : ScaffoldForm(controller->dto.base.isNew() ? QStringLiteral("Novo contato") : QStringLiteral("Editar contato"), controller)
{
    using namespace utilvano;
    // The field callbacks keep this raw pointer, so they depend on the shared controller passed to
    // ScaffoldForm outliving the fields.
    ContatoFormController* c = controller.get();
    controller->ui = std::make_shared<PageUiWidget>(this);
    addField(recordTextField(QStringLiteral("Nome"), c->dto.nome, [c](const QString& t) { c->dto.nome = t; },
                             InputValidator({}, true)));
    addField(recordTextField(
        QStringLiteral("Telefone"), c->dto.telefone, [c](const QString& t) { c->dto.telefone = t; },
        InputValidator({std::make_shared<CustomValidator>(
                           [](const OptionalText& t) {
                               // True means invalid. Punctuation is ignored and the digits are
                               // counted: none is accepted because the phone is optional, "(00)
                               // 00000-0000" has 11 and passes, and "1234" has 4 and shows the
                               // message.
                               const qsizetype n = StringExtension::extractNumbers(t.value_or(QString())).size();
                               return n != 0 && n != 10 && n != 11;
                           },
                           QStringLiteral("Telefone inválido"))}),
        QStringLiteral("(00) 00000-0000")));
    // Called last, when the ui and both fields are in place.
    start();
}

void ContatoModule::binds(Injector& injector)
{
    // Kept for routes(), which copies this pointer into its page builders.
    injector_ = &injector;
    // Singletons, so the form notifies the very list controller that the list pages display.
    injector.bindLazySingleton<ContatoService>([] { return std::make_shared<ContatoService>(); });
    injector.bindLazySingleton<ContatoListController>(
        [](Injector& i) { return std::make_shared<ContatoListController>(i.get<ContatoService>(), i.get<Router>()); });
}

std::vector<ModuleRoute> ContatoModule::routes() const
{
    Injector* inj = injector_;
    return {
        ModuleRoute::child(QStringLiteral("/"),
                           [inj](const RouteArgs&) -> QWidget* {
                               return new DefaultList<ContatoDto>(
                                   inj->get<ContatoListController>(),
                                   [](const ContatoDto& c) {
                                       return DefaultListItem<ContatoDto>{{c.nome, c.telefone, {}}, c, {}};
                                   },
                                   false, QStringLiteral("Contatos"));
                           }),
        ModuleRoute::child(QStringLiteral("buscar"),
                           [inj](const RouteArgs&) -> QWidget* {
                               DefaultListOptions o;
                               o.visibilityFloatActionButton = false;
                               o.searchBarAutoSelected = true;
                               return new DefaultList<ContatoDto>(
                                   inj->get<ContatoListController>(),
                                   [](const ContatoDto& c) {
                                       return DefaultListItem<ContatoDto>{
                                           {c.nome, c.telefone, {}}, c, [](const ContatoDto& v) -> QCoro::Task<QVariant> {
                                               // Choosing a contact in the search page yields its
                                               // name; the plain list above leaves this callback
                                               // empty.
                                               co_return v.nome;
                                           }};
                                   },
                                   true, QStringLiteral("Buscar contato"), o);
                           }),
        ModuleRoute::child(QStringLiteral("form"),
                           [inj](const RouteArgs& args) -> QWidget* {
                               // Stays empty when the route brings no "dto", and the controller
                               // receives it that way.
                               std::optional<ContatoDto> dto;
                               if (args.data.contains(QStringLiteral("dto")))
                                   dto = args.data.value(QStringLiteral("dto")).value<ContatoDto>();
                               return new ContatoFormPage(std::make_shared<ContatoFormController>(
                                   inj->get<ContatoService>(), inj->get<ContatoListController>(), dto));
                           }),
    };
}
