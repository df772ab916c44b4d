/*
 * Gives the invoice list tests a controller wired to doubles they can steer. SetUp builds on the
 * base fixture's company and database, then makes the service, the recording object and the
 * controller; TearDown drops them in reverse before the base cleans up. Tests write an invoice to
 * disk, import it through a scripted file choice and read the rows back from the controller.
 * Coroutines are driven from plain test code by a helper that pumps the event loop until they end.
 */
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QDir>
#include <QFile>
#include <nlohmann/json.hpp>

#include "component_test.h"
#include "dfe_fixture.h"
#include "estoque_fixture.h"
#include "modules/administrativo/nfe_config/nfe_config_service.h"
#include "modules/administrativo/nfe_config/services/certificado_digital_api_service.h"
#include "modules/administrativo/nfe_config/stores/nfe_config_store.h"
#include "modules/estoque/submodules/nota_fiscal_compra/controllers/nota_fiscal_compra_controller.h"
#include "modules/estoque/submodules/nota_fiscal_compra/stores/nota_fiscal_compra_simple_store.h"
#include "coleta_gravada.h"
#include "shared/components/dialogs/loading_dialog.h"

namespace lista_teste {

// Runs a coroutine to its end on the event loop; its failure is raised here.
template <typename T>
T rodar(QCoro::Task<T> task)
{
    auto o = startTask(std::move(task));
    // A task that never ends fails after 30 seconds instead of hanging the run. The error is
    // checked before the value, since a failed task has no value to move out.
    if (!waitUntil([&] { return o->done; }, 30000)) throw std::runtime_error("a tarefa não terminou");
    if (o->error) std::rethrow_exception(o->error);
    if constexpr (!std::is_void_v<T>) return std::move(*o->value);
}

// The file chosen, as a person would pick it; empty for a cancel.
struct ArquivoRoteirizado final : INotaFiscalCompraArquivoUi {
    QString caminho;
    QString titulo, extensao;
    QCoro::Task<QString> openFile(const QString& title, const QString& extension) override
    {
        titulo = title;
        extensao = extension;
        QString escolhido = caminho;  // a returned member would be moved from
        co_return escolhido;
    }
};

// The maker's certificate service as scripted by a test.
struct CertificadosRoteirizados final : ICertificadoDigitalApiService {
    // Both answers start empty, so unless a test fills them the service reports no certificate at
    // all.
    std::optional<CertificadoDigitalLatestDto> ultimo;
    std::optional<CertificadoDigitalApiDto> completo;
    int pedidosCompletos = 0;
    std::optional<CertificadoDigitalLatestDto> latest(const QString&) override { return ultimo; }
    std::optional<CertificadoDigitalApiDto> get(const QString&, qint64) override
    {
        // Counts requests for the full certificate, so a test can tell them from calls to latest.
        ++pedidosCompletos;
        return completo;
    }
};

// The list's controller over a real database, the fake authority and the shared test company.
class ListaTest : public dfe_teste::DfeTest {
protected:
    std::shared_ptr<NotaFiscalCompraService> notasService;
    std::shared_ptr<NfeConfigService> nfe = std::make_shared<NfeConfigService>();
    std::shared_ptr<CertificadosRoteirizados> certificados = std::make_shared<CertificadosRoteirizados>();
    std::unique_ptr<test_support::ColetaGravada> uso;
    int recargasCertificado = 0;
    std::unique_ptr<NotaFiscalCompraController> controller;

    void SetUp() override
    {
        DfeTest::SetUp();
        empresa->nome = QStringLiteral("Empresa Teste");
        // Held as shared because each controller made by novoController receives this same
        // service, and so sees the same stored invoices.
        notasService = std::shared_ptr<NotaFiscalCompraService>(criar().release());
        uso = std::make_unique<test_support::ColetaGravada>();
        controller = novoController();
    }
    void TearDown() override
    {
        controller.reset();
        uso.reset();
        DfeTest::TearDown();
    }
    std::unique_ptr<NotaFiscalCompraController> novoController()
    {
        NotaFiscalCompraController::Fontes f;
        f.service = notasService;
        f.dfeConfig = dfeConfig;
        f.nfeConfig = nfe;
        f.certificados = certificados;
        // The company, the clock and the reload counter are reached through this fixture when
        // called, not copied here. A test can therefore assign agora after the controller exists,
        // but the controller must not outlive the fixture.
        f.dadosEmpresa = [this] { return empresa; };
        f.recarregarCertificado = [this] { ++recargasCertificado; };
        f.agora = [this] { return agora; };
        return std::make_unique<NotaFiscalCompraController>(std::move(f));
    }

    // A supplier's invoice addressed to the company, written as a file.
    static estoque_teste::NfeXml notaParaEmpresa()
    {
        estoque_teste::NfeXml x;
        x.destCnpj = amostras::kCnpj;
        return x;
    }
    QString arquivo(const QByteArray& bytes, const QString& nome = QStringLiteral("nota.xml"))
    {
        const QString caminho = QDir(workDir()).filePath(nome);
        QFile f(caminho);
        // The default name is reused, so a second call replaces the previous file; import one
        // before writing the next. The bytes are flushed when f closes on return.
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
        return caminho;
    }
    std::optional<NotaFiscalCompraSimpleDto> importar(const QString& caminho)
    {
        ArquivoRoteirizado ui;
        ui.caminho = caminho;
        LoadingDialogController progresso(QStringLiteral("Importando XML..."));
        // Blocking here keeps ui and progresso alive for as long as the coroutine uses them.
        return rodar(controller->importarXML(progresso, ui));
    }
    void carregarTudo()
    {
        rodar(controller->load(std::nullopt, std::nullopt,
                               {EnumSituacaoNotaFiscalCompra::aguardandoXml, EnumSituacaoNotaFiscalCompra::entradaPendente,
                                EnumSituacaoNotaFiscalCompra::entradaRealizada}));
    }
    QStringList chavesDasLinhas() const
    {
        QStringList out;
        for (const auto& l : controller->notasFiscais.items()) out << l->id();
        return out;
    }
    // The settings row with a certificate file of the given state.
    void instalarCertificado(std::optional<QDateTime> vencimento, QByteArray arquivo, const QString& senha)
    {
        NfeConfigDto c = NfeConfigStoreFactory::novo()->toDto();
        CertificadoDigitalDto d;
        d.senha = senha;
        // The expiry is taken from the argument, not read from the bytes, so one certificate file
        // can serve as expired or current.
        d.vencimento = vencimento;
        d.sujeito = QStringLiteral("EMPRESA TESTE LTDA:11222333000181");
        d.certificadoDigitalArquivo = arquivo;
        c.certificadoDigital = d;
        nfe->adicionarCertificado(c);
    }
};

}  // namespace lista_teste
