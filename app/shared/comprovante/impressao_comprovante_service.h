#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include <QByteArray>
#include <qcoro/qcorotask.h>

#include "modules/administrativo/impressora_config/impressora_config_dto.h"

namespace cupomaro {
class IComprovante;
struct IImpressoraConfig;
}  // namespace cupomaro

// One print job: the enabled check, the driver of the connection type, the layout's final bytes
// and, in mode modo1, the pause the printer needs before the next job. The sending and the pause
// run on the print thread.
class ImpressaoComprovanteService {
public:
    ImpressaoComprovanteService(cupomaro::IComprovante& comprovante, ImpressoraConfigDto impressoraConfigDto,
                                const cupomaro::IImpressoraConfig& impressoraConfig);

    QCoro::Task<void> imprimir();
    // Sends on the thread of the printer's address instead of the one print thread (print
    // points, served side by side).
    void setFilaPropria(bool v) { filaPropria_ = v; }

    // Opens the drawer of that printer; `command` replaces the model's default. Its own job on
    // the print thread, with no pause.
    static QCoro::Task<void> abrirGaveta(ImpressoraConfigDto impressoraConfigDto,
                                         std::optional<QString> command = std::nullopt);
    // "27, 112, 0" -> 27 112 0, each value modulo 256; a part that is not a number fails.
    static QByteArray converteComandoAbrirGavetaEmBytes(const QString& comando);

    // modo1 only: 140 ms per line feed, 700 ms, and 600 ms more above 5000 bytes.
    static std::chrono::milliseconds pausaAposImpressao(std::optional<EnumPrinterMode> modo, const QByteArray& bytes,
                                                        const cupomaro::IImpressoraConfig& config);
    // The address of the job by connection type; none for other types.
    static std::optional<QString> endereco(const ImpressoraConfigDto& dto);
    // How the print thread waits; tests record instead.
    static std::function<void(std::chrono::milliseconds)>& sleeper();

private:
    cupomaro::IComprovante& comprovante_;
    ImpressoraConfigDto dto_;
    const cupomaro::IImpressoraConfig& config_;
    bool filaPropria_ = false;
};
