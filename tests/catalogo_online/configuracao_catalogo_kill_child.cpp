// A child process for the settings crash test, in the database of its working folder against the
// fake online catalogue at its first argument (its key the second), for the company of the third:
// it moves the stored settings to the subdomain of the fourth, their hours replaced by one on
// Sunday, and prints "SALVO" once saved ("FALHA <text>" on an error).
#include <cstdio>

#include <QCoreApplication>
#include <QDateTime>

#include "modules/administrativo/catalogo_online/repositories/configuracao_catalogo_repository_local.h"
#include "modules/administrativo/catalogo_online/services/configuracao_catalogo_service.h"
#include "shared/utils/instalacao_settings.h"
#include "utilvano/exceptions/app_exception.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 5) return 2;
    qputenv("CATALOGO_ONLINE_API_URL", argv[1]);
    InstalacaoSettings::reload();
    InstalacaoSettings::setValue(QStringLiteral("catalogoOnlineApiKey"), QString::fromUtf8(argv[2]));
    DadosEmpresaDto empresa;
    empresa.cpfCnpj = QString::fromUtf8(argv[3]);
    empresa.fone = QStringLiteral("48999990000");
    ConfiguracaoCatalogoService::Dependencias d;
    d.repository = std::make_shared<ConfiguracaoCatalogoRepositoryLocal>();
    d.dadosEmpresa = [empresa] { return std::optional<DadosEmpresaDto>(empresa); };
    ConfiguracaoCatalogoService servico(std::move(d));
    try {
        std::optional<ConfiguracaoCatalogoDto> atual = servico.getFirst();
        if (!atual) throw AppException(QStringLiteral("nada guardado"));
        ConfiguracaoCatalogoDto novo = *atual;
        novo.subdominio = QString::fromUtf8(argv[4]);
        const QDateTime agora = QDateTime::currentDateTime();
        for (CatalogoHorarioAtendimentoDto& h : novo.horarios) h.base.dataHoraDeletado = agora;
        CatalogoHorarioAtendimentoDto domingo;
        domingo.diaDaSemana = EnumDiaAtendimento::domingo;
        novo.horarios.push_back(domingo);
        servico.saveOrUpdate(novo);
        std::printf("SALVO\n");
        std::fflush(stdout);
        return 0;
    } catch (const std::exception& e) {
        std::printf("FALHA %s\n", e.what());
        std::fflush(stdout);
        return 1;
    }
}
