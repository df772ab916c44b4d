#include "demo_contato.h"

#include <algorithm>

#include "app_widget.h"
#include "shared/components/form/form_fields.h"
#include "utilvano/extensions/string_extension.h"
#include "shared/sqflite/creation_batch.h"


void ContatoRepositoryLocal::create(Batch& batch) const
{
    batch.add(QStringLiteral("CREATE TABLE contato (id_contato TEXT PRIMARY KEY NOT NULL, data_hora_criado TEXT, "
                             "data_hora_deletado TEXT, data_hora_ultima_alteracao TEXT, nome TEXT NOT NULL, telefone TEXT)"));
    batch.add(QStringLiteral("CREATE TRIGGER contato_delete_guard BEFORE UPDATE OF data_hora_deletado ON contato "
                             "WHEN NEW.data_hora_deletado IS NOT NULL AND OLD.nome = 'Fornecedor fixo' "
                             "BEGIN SELECT RAISE(ABORT, 'Existem contas a pagar deste contato.'); END"));
}

ColumnValues ContatoRepositoryLocal::toMap(const ContatoDto& r) const
{
    ColumnValues m = baseToMap(r.base);
    m.push_back({QStringLiteral("nome"), r.nome});
    m.push_back({QStringLiteral("telefone"), r.telefone});
    return m;
}

ContatoDto ContatoRepositoryLocal::fromMap(const Row& row) const
{
    return {baseFromMap(row), row.text(u"nome"), row.text(u"telefone")};
}

void registerContatoTable()
{
    CreationBatch::setTableStep(85, [](Batch& b) { ContatoRepositoryLocal().create(b); });
}

QCoro::Task<std::vector<ContatoDto>> ContatoListController::fetch()
{
    if (falhaFetch) throw AppException(*falhaFetch);
    std::vector<ContatoDto> all = service_->getAll();
    sort(all);
    co_return all;
}

std::vector<ContatoDto> ContatoListController::where(const std::vector<ContatoDto>& list, const QString& text)
{
    const QString t = removerAcentos(text).toLower();
    std::vector<ContatoDto> out;
    for (const ContatoDto& c : list)
        if (removerAcentos(c.nome).toLower().contains(t) || c.telefone.contains(t)) out.push_back(c);
    return out;
}

void ContatoListController::sort(std::vector<ContatoDto>& list)
{
    std::sort(list.begin(), list.end(), [](const ContatoDto& a, const ContatoDto& b) {
        return QString::localeAwareCompare(a.nome, b.nome) < 0;
    });
}

QCoro::Task<void> ContatoListController::onTap(const ContatoDto& record)
{
    QVariantMap args{{QStringLiteral("dto"), QVariant::fromValue(record)}};
    const QString path = QStringLiteral("/contatos/form");
    co_await AppWidget::instance()->router().push(path, args);
}

QCoro::Task<void> ContatoListController::addItem()
{
    const QString path = QStringLiteral("/contatos/form");
    const QVariantMap none;
    co_await AppWidget::instance()->router().push(path, none);
}

QCoro::Task<void> ContatoFormController::load()
{
    isLoading = false;
    co_return;
}

QCoro::Task<void> ContatoFormController::save()
{
    dto = service_->saveOrUpdate(dto);
    list_->notifyOnDataChanged(dto, false);
    AppWidget::instance()->router().pop();
    co_return;
}

QCoro::Task<void> ContatoFormController::deleteRecord()
{
    service_->deleteRecord(dto);
    list_->notifyOnDataChanged(dto, true);
    AppWidget::instance()->router().pop();
    co_return;
}

ContatoFormPage::ContatoFormPage(std::shared_ptr<ContatoFormController> controller)
    : ScaffoldForm(controller->dto.base.isNew() ? QStringLiteral("Novo contato") : QStringLiteral("Editar contato"), controller)
{
    using namespace utilvano;
    ContatoFormController* c = controller.get();
    TextFormField::Options nome;
    nome.label = QStringLiteral("Nome");
    nome.key = QStringLiteral("Nome");
    nome.initialValue = c->dto.nome;
    nome.validator = InputValidator({}, true);
    nome.onSaved = [c](const QString& t) { c->dto.nome = t.trimmed(); };
    addField(new TextFormField(nome));

    TextFormField::Options telefone;
    telefone.label = QStringLiteral("Telefone");
    telefone.key = QStringLiteral("Telefone");
    telefone.initialValue = c->dto.telefone;
    telefone.hint = QStringLiteral("(00) 00000-0000");
    telefone.validator = InputValidator({std::make_shared<CustomValidator>(
                                            [](const OptionalText& t) {
                                                const qsizetype n = StringExtension::extractNumbers(t.value_or(QString())).size();
                                                return n != 0 && n != 10 && n != 11;
                                            },
                                            QStringLiteral("Telefone inválido"))});
    telefone.onSaved = [c](const QString& t) { c->dto.telefone = t.trimmed(); };
    addField(new TextFormField(telefone));
    start();
}

void ContatoModule::binds(Injector& injector)
{
    injector_ = &injector;
    injector.bindLazySingleton<ContatoService>([] { return std::make_shared<ContatoService>(); });
    injector.bindLazySingleton<ContatoListController>(
        [](Injector& i) { return std::make_shared<ContatoListController>(i.get<ContatoService>()); });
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
                                               co_return v.nome;
                                           }};
                                   },
                                   true, QStringLiteral("Buscar contato"), o);
                           }),
        ModuleRoute::child(QStringLiteral("form"),
                           [inj](const RouteArgs& args) -> QWidget* {
                               std::optional<ContatoDto> dto;
                               if (args.data.contains(QStringLiteral("dto")))
                                   dto = args.data.value(QStringLiteral("dto")).value<ContatoDto>();
                               return new ContatoFormPage(std::make_shared<ContatoFormController>(
                                   inj->get<ContatoService>(), inj->get<ContatoListController>(), dto));
                           }),
    };
}
