/*
 * Holds the chosen record of each lookup in an observable and runs the search that changes it. A
 * select action builds the search page's path, awaits BuscaRota::selecionar with the record type
 * and hands a result to its setter, which writes inside action. An exception from the search
 * leaves through the task before the setter runs, so the old choice stays. The device lookup also
 * works out in init whether it should be shown.
 */
#include "shared/components/busca/busca_widget_controllers.h"

#include "modules/administrativo/base_centralizada/stores/base_centralizada_store.h"
#include "shared/classes/routing.h"
#include "shared/components/busca/busca_rota.h"

namespace {

// The member is picked by type at compile time, not by value: a type with nomeFantasia never falls
// back on nome, so a record lacking it gives the text "null", as does no record at all.
template <typename T>
QString nomeOu(const std::optional<T>& record)
{
    if (!record) return QStringLiteral("null");
    if constexpr (requires { record->nomeFantasia; }) return record->nomeFantasia.value_or(QStringLiteral("null"));
    else return record->nome.value_or(QStringLiteral("null"));
}

// For the class OperadorBuscaWidgetController, the field operadorAdmin and the value true this
// gives "_OperadorBuscaWidgetControllerBase.operadorAdmin: true" and a line break. One arg call
// fills all three places, so a %1 inside a name is not replaced again.
QString linha(const char* classe, const char* campo, const QString& valor)
{
    return QStringLiteral("_%1Base.%2: %3\n").arg(QLatin1String(classe), QLatin1String(campo), valor);
}

QString boolText(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }

}  // namespace

// Passing nullopt clears the choice.
void ClienteBuscaWidgetController::setCliente(std::optional<ClienteDto> value)
{
    action([&] { cliente = std::move(value); });
}

QCoro::Task<void> ClienteBuscaWidgetController::selecionarCliente()
{
    // selecionar takes references, so both arguments are locals that live in this frame until the
    // search page closes.
    const QVariantMap semArgumentos;
    const QString path = Routing().module(QStringLiteral("cliente")).page(QStringLiteral("buscar")).to();
    const std::optional<ClienteDto> escolhido = co_await BuscaRota::selecionar<ClienteDto>(path, semArgumentos);
    // Closing the search without a record arrives here as nullopt and must not reach the setter,
    // which would wipe the choice.
    if (escolhido) setCliente(escolhido);
}

QString ClienteBuscaWidgetController::toString() const
{
    return linha("ClienteBuscaWidgetController", "cliente", nomeOu(cliente()));
}

void FornecedorBuscaWidgetController::setFornecedor(std::optional<FornecedorDto> value)
{
    action([&] { fornecedor = std::move(value); });
}

QCoro::Task<void> FornecedorBuscaWidgetController::selecionarFornecedor()
{
    const QVariantMap semArgumentos;
    const QString path = Routing()
                             .module(QStringLiteral("configuracoes"))
                             .page(QStringLiteral("fornecedor"))
                             .page(QStringLiteral("buscar"))
                             .to();
    const std::optional<FornecedorDto> escolhido = co_await BuscaRota::selecionar<FornecedorDto>(path, semArgumentos);
    if (escolhido) setFornecedor(escolhido);
}

QString FornecedorBuscaWidgetController::toString() const
{
    return linha("FornecedorBuscaWidgetController", "fornecedor", nomeOu(fornecedor()));
}

void OperadorBuscaWidgetController::setOperador(std::optional<OperadorDto> value)
{
    action([&] { operador = std::move(value); });
}

// Changing the lock leaves the current operador as it is; setOperador does not look at the lock
// either.
void OperadorBuscaWidgetController::setOperadorAdmin(bool value)
{
    action([&] { operadorAdmin = value; });
}

QCoro::Task<void> OperadorBuscaWidgetController::selecionarOperador()
{
    // The field of a locked page cannot be tapped; a call by code keeps the lock too.
    if (!operadorAdmin()) co_return;
    const QVariantMap semArgumentos;
    const QString path = Routing().module(QStringLiteral("operador")).page(QStringLiteral("buscar")).to();
    const std::optional<OperadorDto> escolhido = co_await BuscaRota::selecionar<OperadorDto>(path, semArgumentos);
    if (escolhido) setOperador(escolhido);
}

// Empty both when no operator is chosen and when the chosen one has no id.
std::optional<QString> OperadorBuscaWidgetController::idOperador() const
{
    const auto& o = operador();
    return o ? o->base.id : std::nullopt;
}

QString OperadorBuscaWidgetController::toString() const
{
    return linha("OperadorBuscaWidgetController", "operador", nomeOu(operador())) +
           linha("OperadorBuscaWidgetController", "operadorAdmin", boolText(operadorAdmin()));
}

DispositivoBuscaWidgetController::DispositivoBuscaWidgetController(Injector& injector)
    : baseCentralizada_(injector.get<BaseCentralizadaStore>()), dispositivos_(injector.get<IDispositivoClienteService>())
{
}

void DispositivoBuscaWidgetController::setDispositivo(std::optional<DispositivoClienteDto> value)
{
    action([&] { dispositivo = std::move(value); });
}

QCoro::Task<void> DispositivoBuscaWidgetController::selecionarDispositivo()
{
    const QVariantMap semArgumentos;
    const QString path = Routing().module(QStringLiteral("dispositivo")).page(QStringLiteral("buscar")).to();
    const std::optional<DispositivoClienteDto> escolhido = co_await BuscaRota::selecionar<DispositivoClienteDto>(path, semArgumentos);
    if (escolhido) setDispositivo(escolhido);
}

// Takes a snapshot: a device added or the base switched on later changes visibility only after
// another call. The current choice is left untouched.
QCoro::Task<void> DispositivoBuscaWidgetController::init()
{
    bool visivel = false;
    // The devices are read only with the base active. One device gives false, two give true.
    if (baseCentralizada_->ativada()) visivel = dispositivos_->getAll().size() >= 2;
    action([&] { visibility = visivel; });
    co_return;
}

std::optional<QString> DispositivoBuscaWidgetController::idDispositivo() const
{
    // What the sales hold in id_dispositivo: the device's centralised-base id, not the row key.
    const auto& d = dispositivo();
    // A chosen device without such an id gives the same empty result as no choice.
    return d ? d->idDispositivo : std::nullopt;
}

QString DispositivoBuscaWidgetController::toString() const
{
    return linha("DispositivoBuscaWidgetController", "dispositivo", nomeOu(dispositivo())) +
           linha("DispositivoBuscaWidgetController", "visibility", boolText(visibility()));
}

void TaxaServicoBuscaWidgetController::setTaxaServico(std::optional<TaxaServicoDto> value)
{
    action([&] { taxaServico = std::move(value); });
}

QCoro::Task<void> TaxaServicoBuscaWidgetController::selecionarTaxaServico()
{
    const QVariantMap semArgumentos;
    const QString path = Routing()
                             .module(QStringLiteral("configuracoes"))
                             .page(QStringLiteral("mesas_comandas_config"))
                             .page(QStringLiteral("taxa_servico"))
                             .page(QStringLiteral("buscar"))
                             .to();
    // A page that closes with another record type makes this line throw
    // ResultadoBuscaInvalidoException.
    const std::optional<TaxaServicoDto> escolhido = co_await BuscaRota::selecionar<TaxaServicoDto>(path, semArgumentos);
    if (escolhido) setTaxaServico(escolhido);
}

QString TaxaServicoBuscaWidgetController::toString() const
{
    return linha("TaxaServicoBuscaWidgetController", "taxaServico", nomeOu(taxaServico()));
}
