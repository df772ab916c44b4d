/*
 * Loads the scale settings into an observable store, saves them back and builds the choices the
 * form offers. Service calls run through Background::run and are awaited before the observables
 * change. The choice lists include the store's current values, so they are rebuilt after the store
 * is replaced. The communication test uses the store as it stands, saved or not.
 */
#include "modules/administrativo/balanca_checkout_config/controllers/balanca_checkout_config_controller.h"

#include <algorithm>

#include "pesolino/src/balanca_config.h"
#include "pesolino/src/leitura_balanca.h"
#include "pesolino/src/serial/serial_plugin.h"
#include "shared/classes/background.h"
#include "shared/exceptions/app_exception.h"

namespace {

bool emBranco(const std::optional<QString>& t) { return !t || t->trimmed().isEmpty(); }

// Publishes the standard values, with the current one appended when it is not among them: base 5,
// 6, 7, 8 and current 9 give 5, 6, 7, 8, 9. This keeps an unusual stored value selectable.
void ofertas(Observable<std::vector<int>>& destino, std::vector<int> base, std::optional<int> atual)
{
    if (atual && std::find(base.begin(), base.end(), *atual) == base.end()) base.push_back(*atual);
    destino = std::move(base);
}

}  // namespace

BalancaCheckoutConfigController::BalancaCheckoutConfigController(Dependencias d)
    : balancaCheckoutConfig(BalancaCheckoutConfigStoreFactory::padrao()), d_(std::move(d))
{
    // Fills the optional dependencies once, so later code uses them without a null check. The
    // service has no fallback and must be given.
    if (!d_.serial) d_.serial = &SerialPlugin::instance();
    if (!d_.lerPeso) d_.lerPeso = [](BalancaConfig c) { return LeituraBalanca::lerPeso(std::move(c)); };
}

QCoro::Task<void> BalancaCheckoutConfigController::load()
{
    isLoading = true;
    // Holds the failure until isLoading is false again, so the loading state ends on both paths
    // before the caller sees the exception.
    std::exception_ptr falha;
    try {
        auto service = d_.service;
        // Captures the service pointer by value, which keeps the service alive for the background
        // work without using the controller there.
        auto leitura = Background::run([service] { return service->getFirst(); });
        const std::optional<BalancaCheckoutConfigDto> lido = co_await std::move(leitura);
        // With no stored row, the default store made in the constructor stays in place.
        if (lido) balancaCheckoutConfig = BalancaCheckoutConfigStoreFactory::fromDto(*lido);
        carregarPortasSeriais();
        carregarBaudRates();
        carregarBits();
    } catch (...) {
        falha = std::current_exception();
    }
    isLoading = false;
    if (falha) std::rethrow_exception(falha);
}

QCoro::Task<void> BalancaCheckoutConfigController::save()
{
    isLoading = true;
    std::exception_ptr falha;
    try {
        BalancaCheckoutConfigStorePtr store = balancaCheckoutConfig.peek();
        // The background work gets a plain copy of the values, so it does not touch the
        // observables.
        BalancaCheckoutConfigDto dto = store->toDto();
        auto service = d_.service;
        // One row in one transaction.
        auto gravacao = Background::run([service, dto]() mutable { return service->saveOrUpdate(dto); });
        const BalancaCheckoutConfigDto salvo = co_await std::move(gravacao);
        // Takes over the saved row's base fields, so a later save carries that row's identity.
        store->base = salvo.base;
        // Cleared before closing, so the close already finds an unchanged form. A failed save
        // skips both steps and keeps the page open with its edits.
        formChanged = false;
        if (d_.fechar) d_.fechar();
    } catch (...) {
        falha = std::current_exception();
    }
    isLoading = false;
    if (falha) std::rethrow_exception(falha);
}

QCoro::Task<void> BalancaCheckoutConfigController::deleteRecord()
{
    throw AppException(QStringLiteral("Não é permitido deletar a configuração de balança."));
    // Makes this a coroutine, so the exception is delivered when the task is awaited and not at
    // the call itself.
    co_return;
}

void BalancaCheckoutConfigController::carregarPortasSeriais()
{
    // Names already in the list are skipped. If the machine lists COM3 twice and COM5 is stored,
    // the result is the automatic entry, COM3, COM5.
    std::vector<QString> portas{BalancaConfig::automatica()};
    for (const QString& p : d_.serial->listarPortasDisponiveis())
        if (std::find(portas.begin(), portas.end(), p) == portas.end()) portas.push_back(p);
    const std::optional<QString> atual = balancaCheckoutConfig.peek()->porta.peek();
    if (!emBranco(atual) && std::find(portas.begin(), portas.end(), *atual) == portas.end()) portas.push_back(*atual);
    portasDisponiveis = std::move(portas);
}

void BalancaCheckoutConfigController::carregarBaudRates()
{
    ofertas(baudRatesDisponiveis, {2400, 4800, 9600, 115200}, balancaCheckoutConfig.peek()->baudRate.peek());
}

void BalancaCheckoutConfigController::carregarBits()
{
    ofertas(bitsDisponiveis, {5, 6, 7, 8}, balancaCheckoutConfig.peek()->bits.peek());
}

bool BalancaCheckoutConfigController::informarPortaManual(const QString& texto)
{
    if (texto.trimmed().isEmpty()) return false;
#ifdef _WIN32
    // COM ports are named in capitals there; device paths elsewhere keep their case.
    const QString porta = texto.trimmed().toUpper();
#else
    const QString porta = texto.trimmed();
#endif
    // The port is stored before the list is rebuilt, because the rebuild adds the stored port. A
    // typed name the machine does not list thus still appears as a choice.
    balancaCheckoutConfig.peek()->setPorta(porta);
    carregarPortasSeriais();
    formChanged = true;
    return true;
}

void BalancaCheckoutConfigController::validarTeste() const
{
    // The presence check on the stop bits must come before the support check, which dereferences
    // the value.
    const BalancaCheckoutConfigStore& s = *balancaCheckoutConfig.peek();
    if (!s.modeloBalanca.peek()) throw AppException(QStringLiteral("Selecione o modelo."));
    if (emBranco(s.porta.peek())) throw AppException(QStringLiteral("Informe a porta de comunicação."));
    if (!s.baudRate.peek()) throw AppException(QStringLiteral("Selecione a velocidade de comunicação (baud rate)."));
    if (!s.bits.peek()) throw AppException(QStringLiteral("Selecione os bits de comunicação."));
    if (!s.parity.peek()) throw AppException(QStringLiteral("Selecione o parity de comunicação."));
    if (!s.stopBits.peek()) throw AppException(QStringLiteral("Selecione o stop bits de comunicação."));
    if (!StopBits::suportado(*s.stopBits.peek()))
        throw AppException(QStringLiteral("Os bits de parada selecionados não são suportados pela porta de comunicação."));
    if (!s.sleep.peek()) throw AppException(QStringLiteral("Selecione o sleep da comunicação."));
    if (!s.tempoLimite.peek()) throw AppException(QStringLiteral("Selecione o tempo limite da comunicação."));
}

QCoro::Task<double> BalancaCheckoutConfigController::testarComunicacao()
{
    validarTeste();
    // Built after the checks, which have already ensured the values that toBalancaConfig requires.
    BalancaConfig config = balancaCheckoutConfig.peek()->toDto().toBalancaConfig();
    auto leitura = d_.lerPeso(std::move(config));
    const double kg = co_await std::move(leitura);
    co_return kg;
}

QString BalancaCheckoutConfigController::textoSucesso(double kg)
{
    // A whole weight gets a decimal part, so 2 reads "2.0" while 1.5 stays "1.5". A form with an
    // exponent, such as 1e-06, is written out as 0.000001.
    QString n = QString::number(kg, 'g', QLocale::FloatingPointShortest);
    if (n.contains(QLatin1Char('e'))) n = QString::number(kg, 'f', QLocale::FloatingPointShortest);
    if (!n.contains(QLatin1Char('.'))) n += QStringLiteral(".0");
    return QStringLiteral("Comunicação realizada com sucesso!\nPeso: ") + n;
}

QString BalancaCheckoutConfigController::toString() const
{
    const auto lista = [](const std::vector<int>& v) {
        QStringList l;
        for (int n : v) l << QString::number(n);
        return QLatin1Char('[') + l.join(QStringLiteral(", ")) + QLatin1Char(']');
    };
    QStringList portas;
    for (const QString& p : portasDisponiveis.peek()) portas << p;
    // The values go into a single arg call, so a percent sequence inside a port name is not taken
    // for a placeholder.
    return QStringLiteral("isLoading: %1\nformChanged: %2\nbalancaCheckoutConfig: %3\nportasDisponiveis: [%4]\n"
                          "baudRatesDisponiveis: %5\nbitsDisponiveis: %6")
        .arg(isLoading.peek() ? QStringLiteral("true") : QStringLiteral("false"),
             formChanged ? QStringLiteral("true") : QStringLiteral("false"), balancaCheckoutConfig.peek()->toString(),
             portas.join(QStringLiteral(", ")), lista(baudRatesDisponiveis.peek()), lista(bitsDisponiveis.peek()));
}
