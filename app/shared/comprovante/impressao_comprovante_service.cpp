#include "shared/comprovante/impressao_comprovante_service.h"

#include <memory>
#include <thread>

#include <QStringList>

#include "cupomaro/src/comprovante_interface.h"
#include "shared/comprovante/impressao_thread.h"
#include "shared/plugins/printer_plugin_base/printer_fila_sistema.h"
#include "shared/plugins/printer_plugin_base/printer_plugin_base.h"

namespace {

bool filaDoSistema(const ImpressoraConfigDto& dto)
{
    return dto.tipoComunicacaoImpressora == EnumPrinterType::usbSerial && PrinterFilaSistema::isFila(dto.portaComunicacao);
}

// The work of the print thread, made outside the coroutines so their frames hold no lambda.
std::function<void()> tarefaImprimir(std::shared_ptr<IPrinterPlugin> driver, PrintParams params,
                                     std::chrono::milliseconds pausa, std::function<void(std::chrono::milliseconds)> dormir)
{
    return [driver = std::move(driver), params = std::move(params), pausa, dormir = std::move(dormir)] {
        driver->print(params);
        if (pausa.count() > 0) dormir(pausa);
    };
}

}  // namespace

ImpressaoComprovanteService::ImpressaoComprovanteService(cupomaro::IComprovante& comprovante,
                                                         ImpressoraConfigDto impressoraConfigDto,
                                                         const cupomaro::IImpressoraConfig& impressoraConfig)
    : comprovante_(comprovante), dto_(std::move(impressoraConfigDto)), config_(impressoraConfig)
{
}

std::function<void(std::chrono::milliseconds)>& ImpressaoComprovanteService::sleeper()
{
    static std::function<void(std::chrono::milliseconds)> s = [](std::chrono::milliseconds t) { std::this_thread::sleep_for(t); };
    return s;
}

std::optional<QString> ImpressaoComprovanteService::endereco(const ImpressoraConfigDto& dto)
{
    if (!dto.tipoComunicacaoImpressora) return std::nullopt;
    switch (*dto.tipoComunicacaoImpressora) {
    case EnumPrinterType::bluetooth: return dto.serialImpressora;
    case EnumPrinterType::usbSerial: return dto.portaComunicacao;
    case EnumPrinterType::network: return dto.ipComunicacao;
    case EnumPrinterType::sdk: break;
    }
    return std::nullopt;
}

std::chrono::milliseconds ImpressaoComprovanteService::pausaAposImpressao(std::optional<EnumPrinterMode> modo,
                                                                          const QByteArray& bytes,
                                                                          const cupomaro::IImpressoraConfig& config)
{
    using std::chrono::milliseconds;
    if (modo != EnumPrinterMode::modo1) return milliseconds(0);
    const char lf = config.comandoAvancoLinha.isEmpty() ? '\n' : config.comandoAvancoLinha.at(0);
    const auto linhas = bytes.count(lf);
    return milliseconds(140 * linhas + 700 + (bytes.size() > 5000 ? 600 : 0));
}

QCoro::Task<void> ImpressaoComprovanteService::imprimir()
{
    const ImpressoraConfigDto dto = dto_;
    if (dto.impressoraHabilitada != true) throw PrinterDisabledException();
    std::shared_ptr<IPrinterPlugin> driver = PrinterPluginBase::getPluginByPrinterType(dto.tipoComunicacaoImpressora);
    if (filaDoSistema(dto) && dto.configuracao != EnumPrinterMode::pos)
        throw PrinterException(QStringLiteral("Para imprimir pela fila do sistema, selecione o modo POS."));
    const auto pausa = pausaAposImpressao(dto.configuracao, comprovante_.bytes(), config_);
    PrintParams params;
    params.conexao = endereco(dto);
    params.envioRapido = config_.envioRapido;
    QCoro::Task<QByteArray> montando = comprovante_.getBytes();
    params.bytes = co_await std::move(montando);
    // Temporaries stay out of the awaited expressions (GCC 12 destroys some of them twice).
    const QString fila = filaPropria_ ? params.conexao.value_or(QString()) : QString();
    std::function<void()> tarefa = tarefaImprimir(std::move(driver), std::move(params), pausa, sleeper());
    QCoro::Task<void> enviando = fila.isEmpty() ? ImpressaoThread::run(std::move(tarefa)) : ImpressaoThread::run(std::move(tarefa), fila);
    co_await std::move(enviando);
}

QByteArray ImpressaoComprovanteService::converteComandoAbrirGavetaEmBytes(const QString& comando)
{
    QByteArray bytes;
    for (const QString& parte : comando.split(QLatin1Char(','))) {
        bool ok = false;
        const qlonglong valor = parte.trimmed().toLongLong(&ok, 10);
        if (!ok) throw AppException(QStringLiteral("Comando de abertura da gaveta inválido: \"%1\".").arg(comando));
        bytes.append(static_cast<char>(static_cast<unsigned char>(((valor % 256) + 256) % 256)));
    }
    return bytes;
}

QCoro::Task<void> ImpressaoComprovanteService::abrirGaveta(ImpressoraConfigDto dto, std::optional<QString> command)
{
    if (dto.impressoraHabilitada != true) throw PrinterDisabledException();
    if (dto.gavetaDinheiroHabilitado != true) throw GavetaDinheiroNaoHabilitadaException();
    std::shared_ptr<IPrinterPlugin> driver = PrinterPluginBase::getPluginByPrinterType(dto.tipoComunicacaoImpressora);
    const auto modelo = dto.gavetaModeloImpressora.value_or(EnumGavetaDinheiroImpressora::personalizado);
    const QString texto = command ? *command : GavetaDinheiroImpressora::comandoAbertura(modelo);
    const QByteArray bytes = converteComandoAbrirGavetaEmBytes(texto);
    if (dto.isElginMiniPdv && modelo == EnumGavetaDinheiroImpressora::elgin)
        throw PrinterException(QStringLiteral("A impressora interna não está disponível neste dispositivo."));
    if (filaDoSistema(dto))
        throw PrinterException(QStringLiteral("A gaveta de dinheiro não pode ser aberta pela fila do sistema."));
    PrintParams params;
    params.conexao = endereco(dto);
    params.bytes = bytes;
    params.envioRapido = false;
    std::function<void()> tarefa = tarefaImprimir(std::move(driver), std::move(params), std::chrono::milliseconds(0), {});
    QCoro::Task<void> enviando = ImpressaoThread::run(std::move(tarefa));
    co_await std::move(enviando);
}
