/*
 * Runs the printer settings screen between its observable store and the settings service, printer
 * plugin and receipt service. load() fills the store from the stored row and lists devices for a
 * Bluetooth printer; the page then edits the store, and save() and imprimirTeste() each take a
 * fresh record from it through toDto(). load() and imprimirTeste() hold back an error until their
 * progress flag is lowered, then rethrow it.
 */
#include "modules/administrativo/impressora_config/controllers/impressora_config_controller.h"

#include "imprilo/src/printers/bluetooth/printer_bluetooth.h"
#include "modules/operador/components/solicitar_permissao_admin_dialog.h"
#include "shared/classes/background.h"
#include "shared/comprovante/i_comprovante_service.h"
#include "shared/comprovante/impressao_comprovante_service.h"
#include "shared/plugins/printer_plugin_base/printer_plugin_base.h"
#include "shared/services/logger.h"

namespace {
bool preenchidoCfg(const std::optional<QString>& t) { return t && !t->trimmed().isEmpty(); }
}  // namespace

ImpressoraConfigController::ImpressoraConfigController(Dependencias d) : d_(std::move(d)) { isLoading = true; }

QCoro::Task<void> ImpressoraConfigController::load()
{
    isLoading = true;
    std::exception_ptr erro;
    try {
        impressora.fromDto(d_.service->getFirst());
        if (!impressora.impressoraHabilitada.peek()) {
            // No row: enabled only when the first address present is filled (none is, so off).
            std::optional<QString> primeiro = impressora.nomeImpressora.peek();
            // Absence moves the search on, blankness does not: with an empty name and a port set,
            // primeiro is the empty name and printing ends up off.
            if (!primeiro) primeiro = impressora.portaComunicacao.peek();
            if (!primeiro) primeiro = impressora.ipComunicacao.peek();
            impressora.impressoraHabilitada = preenchidoCfg(primeiro);
        }
        if (impressora.isBluetooth()) {
            QCoro::Task<void> lista = carregarDispositivosPareados();
            co_await std::move(lista);
        }
    } catch (...) {
        // Kept rather than thrown at once: the flag must drop and the after-load callback must run
        // even when reading the row or listing the devices failed.
        erro = std::current_exception();
    }
    isLoading = false;
    if (onAfterLoad_) onAfterLoad_();
    if (erro) std::rethrow_exception(erro);
}

QCoro::Task<void> ImpressoraConfigController::save()
{
    // A new record with printing off is not written at all; the form is just marked unchanged and
    // closed. An existing row is written even with printing off.
    const bool novo = impressora.base.isNew();
    const bool habilitada = impressora.impressoraHabilitada.peek() == true;
    if (!novo || habilitada) {
        // The repository's validate() lets a missing type through, so the message for an enabled
        // printer without one comes from here.
        if (habilitada && !impressora.tipoComunicacaoImpressora.peek())
            throw AppException(QStringLiteral("Selecione o tipo de comunicação com a impressora."));
        ImpressoraConfigDto record = impressora.toDto();
        auto service = d_.service;
        // The lambda owns its copies of the record and the service pointer, so edits to the store
        // during the save do not alter what is written.
        QCoro::Task<ImpressoraConfigDto> salvando = Background::run([service, record]() mutable { return service->saveOrUpdate(record); });
        ImpressoraConfigDto salvo = co_await std::move(salvando);
        // Takes over the base fields of the stored row, on which isNew() above decides at the next
        // save.
        impressora.base = salvo.base;
        if (d_.coletaDados) {
            try {
                d_.coletaDados(salvo);
            } catch (const std::exception& e) {
                Logger::saveLogFile(QStringLiteral("Erro ao registrar o uso das configurações de impressora:\n") +
                                    QString::fromUtf8(e.what()));
            }
        }
    }
    // A save that throws does not get here, so the form stays marked as changed and the screen
    // stays open.
    formChanged = false;
    if (d_.fechar) d_.fechar();
}

namespace {

// A listed printer as a settings record; what the listing does not say stays absent.
ImpressoraConfigDto registroDaImpressoraListada(const ConexaoImpressora& c)
{
    ImpressoraConfigDto r;
    r.base = c.base;
    r.tipoComunicacaoImpressora = c.tipoComunicacaoImpressora;
    r.nomeImpressora = c.nomeImpressora;
    r.serialImpressora = c.serialImpressora;
    r.portaComunicacao = c.portaComunicacao;
    r.ipComunicacao = c.ipComunicacao;
    r.numeroColunas = c.numeroColunas;
    r.tamanhoBobinaImpressora = c.tamanhoBobinaImpressora;
    r.configuracao = c.configuracao;
    r.isElginMiniPdv = c.isElginMiniPdv;
    return r;
}

}  // namespace

QCoro::Task<void> ImpressoraConfigController::carregarDispositivosPareados()
{
    // Emptied first, so a listing that throws leaves no devices of an earlier one on show.
    dispositivosPareados = std::vector<ImpressoraConfigDto>();
    const auto tipo = impressora.tipoComunicacaoImpressora.peek();
    QCoro::Task<std::vector<PrinterDevice>> listando =
        Background::run([tipo] { return PrinterPluginBase::getPluginByPrinterType(tipo)->getPrintersDevices(); });
    const std::vector<PrinterDevice> lista = co_await std::move(listando);
    std::vector<ImpressoraConfigDto> registros;
    for (const PrinterDevice& d : lista) registros.push_back(registroDaImpressoraListada(PrinterPluginBase::parseFromPrinterDevice(d)));
    dispositivosPareados = registros;
}

bool ImpressoraConfigController::escolherDispositivoPareado(const ImpressoraConfigDto& d)
{
    ImpressoraConfigStore& s = impressora;
    // Compared before the action overwrites the serial. An absent address equals an empty one, so
    // two records without an address count as unchanged.
    const bool outroEndereco = d.serialImpressora.value_or(QString()) != s.serialImpressora.peek().value_or(QString());
    action([&] {
        s.nomeImpressora = d.nomeImpressora.value_or(QString());
        s.serialImpressora = d.serialImpressora.value_or(QString());
        // A count of 48 already set stays 48; with none set the device's count is used, or 32 when
        // it reports none.
        if (!s.numeroColunas.peek()) s.numeroColunas = d.numeroColunas.value_or(32);
        if (!s.tamanhoBobinaImpressora.peek()) s.tamanhoBobinaImpressora = EnumTamanhoBobinaImpressora::bobina58MM;
        s.impressoraHabilitada = true;
        s.isElginMiniPdv = d.isElginMiniPdv;
        s.configuracao = d.configuracao.value_or(EnumPrinterMode::desabilitado);
    });
    formChanged = true;
    return outroEndereco;
}

QCoro::Task<void> ImpressoraConfigController::desconectarDispositivo()
{
    if (impressora.isBluetooth()) PrinterBluetooth().disconnect();
    co_return;
}

QCoro::Task<void> ImpressoraConfigController::imprimirTeste(std::optional<QString> command, QWidget* context)
{
    // One snapshot serves the permission check, the page and the drawer, so edits made while the
    // dialog is open do not change what was authorised.
    const ImpressoraConfigDto record = impressora.toDto();
    const bool abreGaveta = record.gavetaDinheiroHabilitado == true;
    // The page is open to every role (the printer error dialog leads here): opening the drawer
    // still needs the drawer authorisation. A disabled printer fails before any drawer.
    if (abreGaveta && record.impressoraHabilitada == true && d_.precisaSupervisor && d_.precisaSupervisor()) {
        // Authorisation is needed but there is nobody to ask: the test ends quietly with nothing
        // printed, as it does after a refusal below.
        if (!d_.supervisor) co_return;
        QCoro::Task<bool> pedindo = d_.supervisor->solicitar(context, QStringLiteral("Permissão concedida para abrir a gaveta de dinheiro"),
                                                             QStringLiteral("Usuário sem permissão para abrir a gaveta."),
                                                             EnumTipoAutenticacao::abrirGaveta);
        if (!co_await std::move(pedindo)) co_return;
    }
    imprimindo = true;
    std::exception_ptr erro;
    try {
        // The page goes first; if it throws, the drawer command is not sent.
        QCoro::Task<void> teste = d_.comprovantes->imprimirTeste(record);
        co_await std::move(teste);
        if (abreGaveta) {
            QCoro::Task<void> gaveta = ImpressaoComprovanteService::abrirGaveta(record, command);
            co_await std::move(gaveta);
        }
    } catch (...) {
        erro = std::current_exception();
    }
    imprimindo = false;
    if (erro) std::rethrow_exception(erro);
}

QString ImpressoraConfigController::formatPrinterName(const QString& nome)
{
    const QString prefixoDispositivo = QStringLiteral("\\\\.\\");
    const QString prefixoInterface = QStringLiteral("\\??\\");
    // \\.\COM3 becomes COM3.
    if (nome.contains(prefixoDispositivo)) return QString(nome).remove(prefixoDispositivo);
    if (nome.contains(prefixoInterface)) {
        const QStringList partes = QString(nome).remove(prefixoInterface).split(QLatin1Char('#'));
        if (partes.size() >= 3) return QStringLiteral("USB - ") + partes[2];
        return QStringLiteral("USB - ") + nome;
    }
    return nome;
}
