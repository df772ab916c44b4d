#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include <gtest/gtest.h>

#include "component_test.h"
#include "db_test.h"
#include "escpos_decoder.h"
#include "impressao_fixture.h"
#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "modules/administrativo/impressora_config/comprovante_teste_service.h"
#include "modules/administrativo/impressora_config/controllers/impressora_config_controller.h"
#include "modules/administrativo/impressora_config/pages/impressora_config_page.h"
#include "modules/operador/components/solicitar_permissao_admin_dialog.h"
#include "tcp_sink.h"

namespace {

class EmpresaFalsa : public IDadosEmpresaService {
public:
    std::optional<DadosEmpresaDto> getFirst() override { return empresa; }
    std::optional<DadosEmpresaDto> empresa = DadosEmpresaDto{};
};

class SupervisorFalso : public ISolicitarPermissaoAdmin {
public:
    QCoro::Task<bool> solicitar(QWidget*, const QString& detalhes, const QString& mensagem, EnumTipoAutenticacao tipo,
                                std::optional<QString>) override
    {
        pedidos << detalhes + QLatin1Char('|') + mensagem;
        ultimoTipo = tipo;
        co_return autoriza;
    }
    QStringList pedidos;
    EnumTipoAutenticacao ultimoTipo = EnumTipoAutenticacao::descontoItem;
    bool autoriza = false;
};

class ImpressoraConfigPageTest : public ComponentTest {
protected:
    void SetUp() override
    {
        ComponentTest::SetUp();
        SQFLiteHelper::closeDb();
        CreationBatch::restoreDefaults();
        CreationBatch::setCityRowsSource({});
        ImpressoraConfigController::Dependencias d;
        d.service = service;
        d.comprovantes = std::make_shared<ComprovanteTesteService>(empresa);
        d.supervisor = supervisor;
        d.precisaSupervisor = [this] { return naoAdmin; };
        d.coletaDados = [this](const ImpressoraConfigDto&) { ++usos; };
        d.fechar = [this] { ++fechou; };
        controller = std::make_shared<ImpressoraConfigController>(std::move(d));
    }
    void TearDown() override
    {
        for (ModalRoute* r : ModalRoute::openRoutes()) r->dismiss();
        settle();
        SQFLiteHelper::closeDb();
        CreationBatch::restoreDefaults();
        ComponentTest::TearDown();
    }
    template <typename T>
    void executar(QCoro::Task<T> task)
    {
        auto out = startTask(std::move(task));
        ASSERT_TRUE(waitUntil([&] { return out->done; }, 5000));
        if (out->error) std::rethrow_exception(out->error);
    }
    ImpressoraConfigPage* abrir()
    {
        auto* p = new ImpressoraConfigPage(controller, &host);
        p->resize(host.size());
        p->show();
        waitUntil([&] { return !controller->isLoading.peek(); });
        settle();
        return p;
    }

    std::shared_ptr<ImpressoraConfigService> service =
        std::make_shared<ImpressoraConfigService>(std::make_shared<ImpressoraConfigRepositoryLocal>());
    std::shared_ptr<EmpresaFalsa> empresa = std::make_shared<EmpresaFalsa>();
    std::shared_ptr<SupervisorFalso> supervisor = std::make_shared<SupervisorFalso>();
    std::shared_ptr<ImpressoraConfigController> controller;
    bool naoAdmin = false;
    int usos = 0;
    int fechou = 0;
};

QString linhasDoPapel(const std::string& job)
{
    return EscPosDecoder::plainText(bytesDe(job)).split(QLatin1Char('\n'), Qt::SkipEmptyParts).join(QLatin1Char('|'));
}

}  // namespace

TEST_F(ImpressoraConfigPageTest, WithoutARowTheScreenStartsOffAndSavingUnchangedWritesNothing)
{
    executar(controller->load());
    const ImpressoraConfigStore& s = controller->impressora;
    EXPECT_EQ(s.impressoraHabilitada.peek(), false);
    EXPECT_EQ(s.tamanhoBobinaImpressora.peek(), EnumTamanhoBobinaImpressora::bobina58MM);
    EXPECT_EQ(s.numeroColunas.peek(), 32);
    EXPECT_EQ(s.configuracao.peek(), EnumPrinterMode::desabilitado);
    EXPECT_EQ(s.gavetaModeloImpressora.peek(), EnumGavetaDinheiroImpressora::personalizado);
    EXPECT_FALSE(s.gavetaDinheiroHabilitado.peek());
    executar(controller->save());
    EXPECT_FALSE(service->getFirst());
    EXPECT_EQ(fechou, 1);
    EXPECT_EQ(usos, 0);

    controller->impressora.impressoraHabilitada = true;
    try {
        executar(controller->save());
        ADD_FAILURE();
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Selecione o tipo de comunicação com a impressora."));
    }
    controller->impressora.tipoComunicacaoImpressora = EnumPrinterType::network;
    controller->impressora.ipComunicacao = QStringLiteral("10.0.0.5:9100");
    executar(controller->save());
    EXPECT_EQ(service->getFirst()->ipComunicacao, QStringLiteral("10.0.0.5:9100"));
    EXPECT_EQ(usos, 1);
    EXPECT_EQ(fechou, 2);

    // A stored row with an unknown paper width reads as none.
    SQFLiteHelper::getDb()->execute(QStringLiteral("UPDATE impressora_config SET tamanho_bobina_impressora = 70"));
    ImpressoraConfigStore outro;
    outro.fromDto(service->getFirst());
    EXPECT_EQ(outro.tamanhoBobinaImpressora.peek(), std::nullopt);
}

TEST_F(ImpressoraConfigPageTest, ShortNamesOfDevicePaths)
{
    EXPECT_EQ(ImpressoraConfigController::formatPrinterName(QStringLiteral("\\\\.\\COM3")), QStringLiteral("COM3"));
    EXPECT_EQ(ImpressoraConfigController::formatPrinterName(QStringLiteral("\\\\?\\usb#vid_0416&pid_5011#0001#{28d78fad}")),
              QStringLiteral("\\\\?\\usb#vid_0416&pid_5011#0001#{28d78fad}"));
    EXPECT_EQ(ImpressoraConfigController::formatPrinterName(QStringLiteral("\\??\\USB#VID_0416&PID_5011#6&2b0c#{28d7}")),
              QStringLiteral("USB - 6&2b0c"));
    EXPECT_EQ(ImpressoraConfigController::formatPrinterName(QStringLiteral("\\??\\USB#6&2b0c")),
              QStringLiteral("USB - \\??\\USB#6&2b0c"));
    for (const QString& nome : {QStringLiteral("/dev/usb/lp0"), QStringLiteral("fila:Balcao")})
        EXPECT_EQ(ImpressoraConfigController::formatPrinterName(nome), nome);
}

TEST_F(ImpressoraConfigPageTest, TheTestPrintSendsThePageAndThenTheTypedDrawerCommandAsItsOwnJob)
{
    test_support::TcpSink sink;
    ImpressoraConfigPage* page = abrir();
    shot(page, QStringLiteral("impressora_config_desligada"));
    EXPECT_FALSE(page->rede->isEnabled());
    EXPECT_FALSE(page->gaveta->isEnabled());

    page->habilitar->click();
    page->rede->click();
    settle();
    QTest::keyClicks(page->servidor, QStringLiteral("127.0.0.1"));
    QTest::keyClicks(page->porta, QString::number(sink.port()));
    page->gaveta->click();
    settle();
    QTest::keyClicks(page->comando, QStringLiteral("27,1x12,0"));  // letters are not taken
    settle();
    EXPECT_EQ(page->comando->text(), QStringLiteral("27,112,0"));
    EXPECT_EQ(controller->impressora.ipComunicacao.peek(), QStringLiteral("127.0.0.1:%1").arg(sink.port()));
    shot(page, QStringLiteral("impressora_config_rede"));

    executar(page->imprimirTeste());
    ASSERT_TRUE(sink.waitForCloses(2));
    const auto jobs = sink.connections();
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_TRUE(linhasDoPapel(jobs[0]).section(QLatin1Char('|'), 0, 0).trimmed() == QStringLiteral("TESTE DE IMPRESSAO"))
        << linhasDoPapel(jobs[0]).toStdString();
    EXPECT_TRUE(linhasDoPapel(jobs[0]).endsWith(QStringLiteral("--- corte ---")));
    EXPECT_EQ(bytesDe(jobs[1]), QByteArray("\x1b\x70\x00", 3));
    EXPECT_FALSE(service->getFirst());  // the test print saves nothing

    // Bematech fills its command and locks the field.
    page->modelo->setCurrentIndex(page->modelo->findText(QStringLiteral("Bematech")));
    emit page->modelo->activated(page->modelo->currentIndex());
    settle();
    EXPECT_EQ(page->comando->text(), QStringLiteral("27,118,140"));
    EXPECT_TRUE(page->comando->isReadOnly());
    EXPECT_EQ(page->modelo->findText(QStringLiteral("Elgin")), -1);
    shot(page, QStringLiteral("impressora_config_bematech"));

    // 80 mm paper: 48 columns, slider 48-64.
    page->bobina->setCurrentIndex(1);
    emit page->bobina->activated(1);
    settle();
    EXPECT_EQ(controller->impressora.numeroColunas.peek(), 48);
    EXPECT_EQ(page->colunas->minimum(), 48);
    EXPECT_EQ(page->colunas->maximum(), 64);

    // Turning printing off turns the drawer off.
    page->habilitar->click();
    settle();
    EXPECT_FALSE(controller->impressora.gavetaDinheiroHabilitado.peek());
}

TEST_F(ImpressoraConfigPageTest, ANonAdministratorNeedsTheSupervisorToOpenTheDrawerRefusedNothingPrints)
{
    test_support::TcpSink sink;
    naoAdmin = true;
    executar(controller->load());
    ImpressoraConfigStore& s = controller->impressora;
    s.impressoraHabilitada = true;
    s.tipoComunicacaoImpressora = EnumPrinterType::network;
    s.ipComunicacao = QStringLiteral("127.0.0.1:%1").arg(sink.port());
    s.gavetaDinheiroHabilitado = true;
    executar(controller->imprimirTeste(QStringLiteral("27,112")));
    EXPECT_EQ(supervisor->pedidos,
              QStringList{"Permissão concedida para abrir a gaveta de dinheiro|Usuário sem permissão para abrir a gaveta."});
    EXPECT_EQ(supervisor->ultimoTipo, EnumTipoAutenticacao::abrirGaveta);
    EXPECT_EQ(sink.connectionCount(), 0);

    supervisor->autoriza = true;
    executar(controller->imprimirTeste(QStringLiteral("27,112")));
    ASSERT_TRUE(sink.waitForCloses(2));
    EXPECT_EQ(bytesDe(sink.connections()[1]), QByteArray("\x1b\x70", 2));

    // No company record: the test page says so.
    empresa->empresa.reset();
    s.gavetaDinheiroHabilitado = false;
    try {
        executar(controller->imprimirTeste());
        ADD_FAILURE();
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Dados da empresa não encontrados."));
    }
}

TEST_F(ImpressoraConfigPageTest, AUsbPortOrAQueueIsChosenAndATypedFileIsLeftAlone)
{
    ImpressoraConfigPage* page = abrir();
    page->habilitar->click();
    page->usb->click();
    settle();
    page->escolherPorta(QStringLiteral("fila:Balcao"));
    settle();
    EXPECT_EQ(controller->impressora.configuracao.peek(), EnumPrinterMode::pos);
    EXPECT_FALSE(page->modo->isEnabled());  // the queue locks the mode
    const QString arquivo = workDir() + QStringLiteral("/dados.txt");
    {
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("intacto");
    }
    page->escolherPorta(arquivo);
    settle();
    EXPECT_EQ(controller->impressora.configuracao.peek(), EnumPrinterMode::desabilitado);
    EXPECT_TRUE(page->modo->isEnabled());
    shot(page, QStringLiteral("impressora_config_usb"));
    auto out = startTask(page->imprimirTeste());
    ASSERT_TRUE(waitUntil([&] { return top() != nullptr; }, 5000));
    shot(page, QStringLiteral("impressora_config_falha"));
    top()->dismiss();
    ASSERT_TRUE(waitUntil([&] { return out->done; }));
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("intacto"));
}
