#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSlider>
#include <QTimer>

#include <gtest/gtest.h>

#include "component_test.h"
#include "db_test.h"
#include "escpos_decoder.h"
#include "impressao_fixture.h"
#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "modules/administrativo/config_comprovantes/services/config_comprovantes_service.h"
#include "shared/comprovante/comprovante_service.h"
#include "modules/administrativo/impressora_config/controllers/impressora_config_controller.h"
#include "modules/administrativo/impressora_config/pages/impressora_config_page.h"
#include "imprilo/src/printers/usb_serial/printer_usb_serial.h"
#include "modules/administrativo/impressora_config/components/impressora_conexao_widgets.h"
#include "modules/operador/components/solicitar_permissao_admin_dialog.h"
#include "shared/components/busca/busca_widget.h"
#include "shared/components/widgets/basic_widgets.h"
#include "shared/plugins/printer_plugin_base/printer_fila_sistema.h"
#include "tcp_sink.h"

namespace {

// Hands out whatever empresa holds at the time of the call, so a test can empty it later to act as
// an installation without a company record.
class EmpresaFalsa : public IDadosEmpresaService {
public:
    std::optional<DadosEmpresaDto> getFirst() override { return empresa; }
    std::optional<DadosEmpresaDto> empresa = DadosEmpresaDto{};
};

// Notes each request as details, a bar and the message, then answers with autoriza, which refuses
// unless a test sets it. ultimoTipo starts with a value other than the drawer's, so a check for
// abrirGaveta proves that the call set it.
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
        // Drops a connection left by an earlier test, so the database is opened anew for this one.
        SQFLiteHelper::closeDb();
        CreationBatch::restoreDefaults();
        CreationBatch::setCityRowsSource({});
        ImpressoraConfigController::Dependencias d;
        d.service = service;
        d.comprovantes = std::make_shared<ComprovanteService>(empresa, service, std::make_shared<ConfigComprovantesService>());
        d.supervisor = supervisor;
        // Read at the time of the call, so a test may set naoAdmin after the controller has been
        // built.
        d.precisaSupervisor = [this] { return naoAdmin; };
        d.coletaDados = [this](const ImpressoraConfigDto&) { ++usos; };
        d.fechar = [this] { ++fechou; };
        controller = std::make_shared<ImpressoraConfigController>(std::move(d));
    }
    void TearDown() override
    {
        // Open dialogs are dismissed and their events handled while the database and the
        // controller still exist; only then is the connection closed.
        for (ModalRoute* r : ModalRoute::openRoutes()) r->dismiss();
        settle();
        SQFLiteHelper::closeDb();
        CreationBatch::restoreDefaults();
        ComponentTest::TearDown();
    }
    // The visible button of the top layer with that text.
    QPushButton* botao(const QString& texto)
    {
        // Null means either that no dialog is open or that it shows no such button, so tests can
        // use the result to wait for a dialog as well as to click in it.
        if (ModalRoute* r = top())
            for (auto* b : r->findChildren<QPushButton*>())
                if (b->text() == texto && b->isVisible()) return b;
        return nullptr;
    }
    bool mostra(QWidget* w, const QString& texto)
    {
        for (auto* l : w->findChildren<QLabel*>())
            if (l->isVisible() && l->text() == texto) return true;
        return false;
    }
    // The click goes to the inner line edit, the part of the search field that reacts to a tap.
    void tocar(BuscaWidget* campo) { QTest::mouseClick(campo->edit(), Qt::LeftButton); }
    template <typename T>
    void executar(QCoro::Task<T> task)
    {
        auto out = startTask(std::move(task));
        // ASSERT_TRUE leaves only this helper, so after a time-out the failure is recorded and the
        // calling test goes on. A failure inside the task is thrown on to the test.
        ASSERT_TRUE(waitUntil([&] { return out->done; }, 5000));
        if (out->error) std::rethrow_exception(out->error);
    }
    // Opens the page in the host window, which owns it, and returns once the controller has
    // loaded. The window has to be active because later steps type into fields and check the
    // focus.
    ImpressoraConfigPage* abrir()
    {
        auto* p = new ImpressoraConfigPage(controller, &host);
        p->resize(host.size());
        p->show();
        host.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&host));
        // Waiting here also means that values a test sets afterwards are not overwritten by the
        // load.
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

// Drops empty lines but keeps the blanks inside a line, so centred titles must be trimmed before
// they are compared.
QString linhasDoPapel(const std::string& job)
{
    return EscPosDecoder::plainText(bytesDe(job)).split(QLatin1Char('\n'), Qt::SkipEmptyParts).join(QLatin1Char('|'));
}

}  // namespace

TEST_F(ImpressoraConfigPageTest, WithoutARowTheScreenStartsOffAndSavingUnchangedWritesNothing)
{
    // With no stored row the store starts from 58 mm paper, 32 columns, no special mode and a
    // custom drawer model that is switched off.
    executar(controller->load());
    const ImpressoraConfigStore& s = controller->impressora;
    EXPECT_EQ(s.impressoraHabilitada.peek(), false);
    EXPECT_EQ(s.tamanhoBobinaImpressora.peek(), EnumTamanhoBobinaImpressora::bobina58MM);
    EXPECT_EQ(s.numeroColunas.peek(), 32);
    EXPECT_EQ(s.configuracao.peek(), EnumPrinterMode::desabilitado);
    EXPECT_EQ(s.gavetaModeloImpressora.peek(), EnumGavetaDinheiroImpressora::personalizado);
    EXPECT_FALSE(s.gavetaDinheiroHabilitado.peek());
    // Saving the untouched defaults closes the screen but neither writes a row nor reports use.
    executar(controller->save());
    EXPECT_FALSE(service->getFirst());
    EXPECT_EQ(fechou, 1);
    EXPECT_EQ(usos, 0);

    // Switched on without a connection type: the save must throw, and the counters below show that
    // this try neither closed the screen nor counted as use.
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
    // A separate store, so the controller's own values stay out of the check. The width 70 matches
    // no known paper and must not be rounded to the nearest one.
    ImpressoraConfigStore outro;
    outro.fromDto(service->getFirst());
    EXPECT_EQ(outro.tamanhoBobinaImpressora.peek(), std::nullopt);
}

TEST_F(ImpressoraConfigPageTest, ShortNamesOfDevicePaths)
{
    EXPECT_EQ(ImpressoraConfigController::formatPrinterName(QStringLiteral("\\\\.\\COM3")), QStringLiteral("COM3"));
    EXPECT_EQ(ImpressoraConfigController::formatPrinterName(QStringLiteral("\\\\?\\usb#vid_0416&pid_5011#0001#{28d78fad}")),
              QStringLiteral("\\\\?\\usb#vid_0416&pid_5011#0001#{28d78fad}"));
    // Cut at the # marks, the third piece is 6&2b0c, and it becomes the short name. The next path
    // has only two pieces, so the whole path follows "USB - " instead.
    EXPECT_EQ(ImpressoraConfigController::formatPrinterName(QStringLiteral("\\??\\USB#VID_0416&PID_5011#6&2b0c#{28d7}")),
              QStringLiteral("USB - 6&2b0c"));
    EXPECT_EQ(ImpressoraConfigController::formatPrinterName(QStringLiteral("\\??\\USB#6&2b0c")),
              QStringLiteral("USB - \\??\\USB#6&2b0c"));
    // Linux device paths and queue names are already short and pass through unchanged.
    for (const QString& nome : {QStringLiteral("/dev/usb/lp0"), QStringLiteral("fila:Balcao")})
        EXPECT_EQ(ImpressoraConfigController::formatPrinterName(nome), nome);
}


namespace {

// A Bluetooth driver that lists what the test gives it and prints nowhere.
class BluetoothRoteirizado : public IPrinterPlugin {
public:
    void print(const PrintParams&) override {}
    // The first field is the name shown, the second the address that the settings keep as
    // serialImpressora.
    std::vector<PrinterDevice> getPrintersDevices() override
    {
        return {{QStringLiteral("Balcao"), QStringLiteral("AA:01"), EnumPrinterType::bluetooth},
                {QStringLiteral("Cozinha"), QStringLiteral("BB:02"), EnumPrinterType::bluetooth}};
    }
};

// Device folders and system queues seen by the USB listing, put back afterwards.
class DispositivosDoTeste {
public:
    // The originals are taken once on construction, so usar can be called several times and the
    // destructor still restores the first state.
    DispositivosDoTeste() : buscas_(PrinterUsbSerial::buscas()), filas_(PrinterFilaSistema::filas()) {}
    ~DispositivosDoTeste()
    {
        PrinterUsbSerial::buscas() = buscas_;
        PrinterFilaSistema::filas() = filas_;
    }
    void usar(const QString& pasta, QStringList filas)
    {
        PrinterUsbSerial::buscas() = {{pasta, {QStringLiteral("lp*")}}};
        // The list is captured by value because the hook is called long after the argument is
        // gone.
        PrinterFilaSistema::filas() = [filas] { return filas; };
    }

private:
    std::vector<PrinterUsbSerial::Busca> buscas_;
    std::function<QStringList()> filas_;
};

// A complete row on 80 mm paper with 48 columns, printing on and the drawer off. The address or
// port is left for the test to fill in according to the type.
ImpressoraConfigDto linhaGravada(EnumPrinterType tipo)
{
    ImpressoraConfigDto r;
    r.tipoComunicacaoImpressora = tipo;
    r.impressoraHabilitada = true;
    r.tamanhoBobinaImpressora = 80;
    r.numeroColunas = 48;
    r.configuracao = EnumPrinterMode::desabilitado;
    r.gavetaDinheiroHabilitado = false;
    r.gavetaModeloImpressora = EnumGavetaDinheiroImpressora::personalizado;
    return r;
}

}  // namespace

TEST_F(ImpressoraConfigPageTest, TheTestPrintSendsThePageAndThenTheTypedDrawerCommandAsItsOwnJob)
{
    test_support::TcpSink sink;
    // Opened without a stored row, so printing is off: the connection and drawer controls must be
    // locked and the test button shown as disabled.
    ImpressoraConfigPage* page = abrir();
    shot(page, QStringLiteral("impressora_config_desligada"));
    EXPECT_FALSE(page->rede->isEnabled());
    EXPECT_FALSE(page->gaveta->isEnabled());
    EXPECT_FALSE(page->dicaModo->isVisible());
    EXPECT_EQ(page->teste->property("buttonStyle").toString(), QStringLiteral("disabled"));

    page->habilitar->click();
    page->rede->click();
    settle();
    // The address fields exist only once the network type has been chosen.
    ImpressoraConfiguracaoRedeWidget* campos = page->campoRede();
    ASSERT_NE(campos, nullptr);
    EXPECT_EQ(campos->servidor()->labelText(), QStringLiteral("* Servidor"));
    QTest::keyClicks(campos->servidor()->edit(), QStringLiteral("127.0.0.1"));
    // Only a server: the address ends in ":" and the empty port blocks the save.
    EXPECT_EQ(controller->impressora.ipComunicacao.peek(), QStringLiteral("127.0.0.1:"));
    // The missing port is reported on the field itself and not as an exception, and the screen
    // stays open.
    executar(page->save());
    EXPECT_EQ(campos->porta()->errorText(), QStringLiteral("Campo obrigatório"));
    EXPECT_EQ(fechou, 0);
    // The leading letter is filtered out while typing, so just the digits reach the address.
    QTest::keyClicks(campos->porta()->edit(), QStringLiteral("x") + QString::number(sink.port()));  // digits only
    EXPECT_EQ(controller->impressora.ipComunicacao.peek(), QStringLiteral("127.0.0.1:%1").arg(sink.port()));
    EXPECT_EQ(page->teste->property("buttonStyle").toString(), QStringLiteral("primary"));
    page->gaveta->click();
    settle();
    QTest::keyClicks(page->comando->edit(), QStringLiteral("27,1x12,0"));  // letters are not taken
    settle();
    EXPECT_EQ(page->comando->text(), QStringLiteral("27,112,0"));
    shot(page, QStringLiteral("impressora_config_rede"));

    executar(page->imprimirTeste());
    // One test print makes two connections, the page first and the drawer command second.
    ASSERT_TRUE(sink.waitForCloses(2));
    const auto jobs = sink.connections();
    ASSERT_EQ(jobs.size(), 2u);
    const QString papel = linhasDoPapel(jobs[0]);
    EXPECT_EQ(papel.section(QLatin1Char('|'), 0, 0).trimmed(), QStringLiteral("TESTE DE IMPRESSAO")) << papel.toStdString();
    // 32 columns: the two-line sample instead of the left/right pair.
    EXPECT_TRUE(papel.contains(QStringLiteral("Impressao em duas linhas"))) << papel.toStdString();
    EXPECT_FALSE(papel.contains(QStringLiteral("TEXTO A ESQUERDA")));
    EXPECT_TRUE(papel.endsWith(QStringLiteral("--- corte ---")));
    // The footer of the receipts closes the page, marked as a test before the cut.
    EXPECT_TRUE(papel.contains(QStringLiteral("NAO E DOCUMENTO FISCAL"))) << papel.toStdString();
    EXPECT_TRUE(papel.contains(QRegularExpression(QStringLiteral("Data/Hora: \\d\\d/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d"))));
    // Counted from the end, the last entry is the cut, so the test mark has to be the one before
    // it.
    EXPECT_TRUE(papel.section(QLatin1Char('|'), -2, -2).trimmed() == QStringLiteral("TESTE DE IMPRESSAO")) << papel.toStdString();
    // The typed 27,112,0 as bytes; the length is explicit because the last one is zero.
    EXPECT_EQ(bytesDe(jobs[1]), QByteArray("\x1b\x70\x00", 3));
    EXPECT_FALSE(service->getFirst());  // the test print saves nothing

    // Bematech fills its command and locks the field; Personalizado afterwards keeps it, editable.
    auto escolher = [&](QComboBox* combo, const QString& texto) {
        // Setting the index from code does not emit activated, which QComboBox sends only for a
        // choice by the user, so the signal is emitted by hand.
        combo->setCurrentIndex(combo->findText(texto));
        emit combo->activated(combo->currentIndex());
        settle();
    };
    escolher(page->modelo, QStringLiteral("Bematech"));
    // The same command as the bytes 1b 76 8c checked further down, written in decimal.
    EXPECT_EQ(page->comando->text(), QStringLiteral("27,118,140"));
    EXPECT_FALSE(page->comando->edit()->isEnabled());
    // The drawer enum has an elgin value, but the page does not offer it.
    EXPECT_EQ(page->modelo->findText(QStringLiteral("Elgin")), -1);
    host.resize(1024, 1150);  // the whole form in one picture
    page->resize(host.size());
    settle();
    shot(page, QStringLiteral("impressora_config_bematech"));
    host.resize(1024, 680);
    page->resize(host.size());
    // A model's test print opens the drawer with the model's own command.
    executar(page->imprimirTeste());
    // Two more connections from the second test print, so index 3 is its drawer job.
    ASSERT_TRUE(sink.waitForCloses(4));
    EXPECT_EQ(bytesDe(sink.connections()[3]), QByteArray("\x1b\x76\x8c", 3));
    escolher(page->modelo, QStringLiteral("Personalizado"));
    EXPECT_EQ(page->comando->text(), QStringLiteral("27,118,140"));
    EXPECT_TRUE(page->comando->edit()->isEnabled());

    // The paper width resets the columns and the slider's range, both ways.
    for (const auto& [indice, colunas, minimo, maximo] : {std::tuple{1, 48, 48, 64}, std::tuple{0, 32, 32, 42}}) {
        // Index 1 is 80 mm paper with 48 columns in a range of 48 to 64, index 0 is 58 mm with 32
        // in a range of 32 to 42. Starting with 80 makes each round a real change, since the page
        // began at 58.
        page->bobina->combo()->setCurrentIndex(indice);
        emit page->bobina->combo()->activated(indice);
        settle();
        EXPECT_EQ(controller->impressora.numeroColunas.peek(), colunas);
        EXPECT_EQ(page->colunas->minimum(), minimo);
        EXPECT_EQ(page->colunas->maximum(), maximo);
    }

    // Turning printing off turns the drawer off and locks the controls.
    page->habilitar->click();
    // The store and the check box are compared separately below, because the screen could show the
    // drawer as off while the value stayed on.
    settle();
    EXPECT_FALSE(controller->impressora.gavetaDinheiroHabilitado.peek());
    EXPECT_FALSE(page->gaveta->isChecked());
    EXPECT_EQ(campos->servidor()->labelText(), QStringLiteral("Habilite a impressão"));
    for (QWidget* w : std::initializer_list<QWidget*>{page->rede, page->usb, page->bobina->combo(), page->modo, page->fonte,
                                                      page->colunas, page->gaveta, campos->servidor()->edit()})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
}

TEST_F(ImpressoraConfigPageTest, AStoredRowOpensAsSavedAndSavedWithPrintingOffKeepsNoDrawerCommand)
{
    // Starts from a stored POS row with a Bematech drawer, so that the later save with printing
    // off has values to clear and values to keep.
    ImpressoraConfigDto r = linhaGravada(EnumPrinterType::network);
    r.ipComunicacao = QStringLiteral("impressora.local:9100");
    r.configuracao = EnumPrinterMode::pos;
    r.gavetaDinheiroHabilitado = true;
    r.gavetaModeloImpressora = EnumGavetaDinheiroImpressora::bematech;
    r.gavetaComandoAbertura = QStringLiteral("27,118,140");
    service->saveOrUpdate(r);
    ImpressoraConfigPage* page = abrir();
    ImpressoraConfiguracaoRedeWidget* campos = page->campoRede();
    ASSERT_NE(campos, nullptr);
    // The stored address is split at the colon into the two fields.
    EXPECT_EQ(campos->servidor()->text(), QStringLiteral("impressora.local"));
    EXPECT_EQ(campos->porta()->text(), QStringLiteral("9100"));
    EXPECT_EQ(page->bobina->combo()->currentText(), QStringLiteral("80MM"));
    EXPECT_EQ(page->colunasTexto->text(), QStringLiteral("48"));
    // A stored POS mode shows as the default, locked.
    EXPECT_EQ(page->modo->currentText(), QStringLiteral("Desabilitado (Padrão)"));
    EXPECT_FALSE(page->modo->isEnabled());
    EXPECT_TRUE(page->gaveta->isChecked());
    EXPECT_EQ(page->comando->text(), QStringLiteral("27,118,140"));

    // An address without ":" fills neither field when they are made again.
    controller->impressora.ipComunicacao = QStringLiteral("impressora.local");
    // Switching to USB and back makes the network fields anew, and they then read the address from
    // the store.
    page->usb->click();
    page->rede->click();
    settle();
    ASSERT_NE(page->campoRede(), nullptr);
    EXPECT_EQ(page->campoRede()->servidor()->text(), QString());
    EXPECT_EQ(page->campoRede()->porta()->text(), QString());

    page->habilitar->click();
    settle();
    EXPECT_FALSE(page->gaveta->isChecked());
    executar(page->save());
    const auto gravada = service->getFirst();
    ASSERT_TRUE(gravada);
    EXPECT_EQ(gravada->impressoraHabilitada, false);
    // With printing off the drawer goes back to the custom model with the command 0, while the
    // mode and the paper width survive.
    EXPECT_EQ(gravada->gavetaComandoAbertura, QStringLiteral("0"));
    EXPECT_EQ(gravada->gavetaModeloImpressora, EnumGavetaDinheiroImpressora::personalizado);
    // The combo displayed the default mode for this row, so saving must write the stored value and
    // not what the combo showed.
    EXPECT_EQ(gravada->configuracao, EnumPrinterMode::pos);  // kept as it was
    EXPECT_EQ(gravada->tamanhoBobinaImpressora, 80);
    EXPECT_EQ(fechou, 1);
    // A written row counts as use even when printing is switched off.
    EXPECT_EQ(usos, 1);
}

TEST_F(ImpressoraConfigPageTest, ANonAdministratorNeedsTheSupervisorToOpenTheDrawerRefusedNothingPrints)
{
    test_support::TcpSink sink;
    // Set after SetUp, which works because the controller asks through a lambda.
    naoAdmin = true;
    executar(controller->load());
    ImpressoraConfigStore& s = controller->impressora;
    s.impressoraHabilitada = true;
    s.tipoComunicacaoImpressora = EnumPrinterType::network;
    s.ipComunicacao = QStringLiteral("127.0.0.1:%1").arg(sink.port());
    s.numeroColunas = 48;
    s.gavetaDinheiroHabilitado = true;
    // A refusal is not an error here: the task ends normally. Permission is asked before anything
    // is printed, so even the test page is held back and the sink sees no connection.
    executar(controller->imprimirTeste(QStringLiteral("27,112")));
    EXPECT_EQ(supervisor->pedidos,
              QStringList{"Permissão concedida para abrir a gaveta de dinheiro|Usuário sem permissão para abrir a gaveta."});
    EXPECT_EQ(supervisor->ultimoTipo, EnumTipoAutenticacao::abrirGaveta);
    EXPECT_EQ(sink.connectionCount(), 0);

    supervisor->autoriza = true;
    executar(controller->imprimirTeste(QStringLiteral("27,112")));
    // With the permission granted both jobs go out, the page and then the drawer.
    ASSERT_TRUE(sink.waitForCloses(2));
    // 48 columns: the left/right pairs.
    const QString papel = linhasDoPapel(sink.connections()[0]);
    EXPECT_TRUE(papel.contains(QStringLiteral("TEXTO A ESQUERDA")) && papel.contains(QStringLiteral("TEXTO A DIREITA")))
        << papel.toStdString();
    EXPECT_FALSE(papel.contains(QStringLiteral("duas linhas")));
    // The command 27,112 is sent as two bytes, with no third value added.
    EXPECT_EQ(bytesDe(sink.connections()[1]), QByteArray("\x1b\x70", 2));

    // Without the drawer nobody is asked; without a company record the test page says so.
    empresa->empresa.reset();
    s.gavetaDinheiroHabilitado = false;
    try {
        executar(controller->imprimirTeste());
        ADD_FAILURE();
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Dados da empresa não encontrados."));
    }
    // Two requests from the two prints with the drawer on; the third print added none.
    EXPECT_EQ(supervisor->pedidos.size(), 2);
}

TEST_F(ImpressoraConfigPageTest, AUsbPortIsChosenFromTheListOrTypedAQueueLocksTheModeAFileIsLeftAlone)
{
    // The FIFO needs its folder to exist before it is created.
    QDir(workDir()).mkpath(QStringLiteral("dev/usb"));
    FifoImpressora fifo(workDir() + QStringLiteral("/dev/usb/lp0"));
    DispositivosDoTeste dispositivos;
    // The listing now sees one device node and one queue, whatever hardware the machine has.
    dispositivos.usar(workDir() + QStringLiteral("/dev/usb"), {QStringLiteral("Balcao")});
    ImpressoraConfigPage* page = abrir();
    page->habilitar->click();
    page->usb->click();
    settle();
    ASSERT_NE(page->campoUsb(), nullptr);
    EXPECT_EQ(page->campoUsb()->campo()->labelText(), QStringLiteral("* Porta de comunicação"));

    // Taps the field and waits for the refresh button, which marks the device list as open; false
    // means that it did not appear in time.
    auto abrirLista = [&] {
        tocar(page->campoUsb()->campo());
        return waitUntil([&] { return botao(QStringLiteral("ATUALIZAR")) != nullptr; }, 5000);
    };
    ASSERT_TRUE(abrirLista());
    shot(page, QStringLiteral("impressora_config_usb_dialogo"));
    ASSERT_NE(botao(fifo.caminho()), nullptr);
    ASSERT_NE(botao(QStringLiteral("fila:Balcao")), nullptr);
    botao(QStringLiteral("fila:Balcao"))->click();
    ASSERT_TRUE(waitUntil([&] { return top() == nullptr; }));
    settle();
    EXPECT_EQ(controller->impressora.portaComunicacao.peek(), QStringLiteral("fila:Balcao"));
    // Choosing a queue sets the mode to pos, since the system queue prints pictures and refuses
    // the other modes.
    EXPECT_EQ(controller->impressora.configuracao.peek(), EnumPrinterMode::pos);
    EXPECT_FALSE(page->modo->isEnabled());  // the queue locks the mode

    // Typed by hand: a blank name keeps the list open; a name is taken as typed.
    const QString arquivo = workDir() + QStringLiteral("/dados.txt");
    {
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("intacto");
    }
    // Types a port into the manual entry opened from the list. The ASSERT checks leave only this
    // lambda, so each caller verifies the outcome itself.
    auto digitar = [&](const QString& porta) {
        botao(QStringLiteral("INFORMAR PORTA MANUALMENTE"))->click();
        ASSERT_TRUE(waitUntil([&] { return botao(QStringLiteral("CONFIRMAR")) != nullptr; }));
        auto* nome = top()->findChild<QLineEdit*>(QStringLiteral("Nome da porta"));
        ASSERT_NE(nome, nullptr);
        EXPECT_TRUE(nome->hasFocus());
        QTest::keyClicks(nome, porta);
        // No picture for the blank entry, which would otherwise use the same name as the filled
        // one.
        if (!porta.trimmed().isEmpty()) shot(page, QStringLiteral("impressora_config_porta_manual"));
        botao(QStringLiteral("CONFIRMAR"))->click();
        settle();
    };
    ASSERT_TRUE(abrirLista());
    digitar(QStringLiteral("   "));
    // Confirming blanks must bring the user back to the list instead of storing an empty port.
    EXPECT_NE(botao(QStringLiteral("ATUALIZAR")), nullptr);
    digitar(QStringLiteral(" ") + arquivo);
    ASSERT_TRUE(waitUntil([&] { return top() == nullptr; }));
    // The leading blank is kept, as nothing trims the typed name; the next line sets the plain
    // path so that the print tries the real file.
    EXPECT_EQ(controller->impressora.portaComunicacao.peek(), QStringLiteral(" ") + arquivo);
    controller->impressora.portaComunicacao = arquivo;
    // A port that names no queue takes the mode back from pos and makes it selectable again.
    EXPECT_EQ(controller->impressora.configuracao.peek(), EnumPrinterMode::desabilitado);
    EXPECT_TRUE(page->modo->isEnabled());
    shot(page, QStringLiteral("impressora_config_usb"));
    try {
        executar(controller->imprimirTeste());
        ADD_FAILURE();
    } catch (const PrinterException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("A conexão serial não foi iniciada."));
    }
    // The failed print must not have written to the file, so its content is read again from disk.
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("intacto"));

    // The FIFO as the printer: the test page reaches it.
    ASSERT_TRUE(abrirLista());
    botao(fifo.caminho())->click();
    ASSERT_TRUE(waitUntil([&] { return top() == nullptr; }));
    executar(controller->imprimirTeste());
    // Waits for 200 bytes, enough to hold the title. The reader may still be collecting the rest,
    // so only the first line is compared.
    ASSERT_TRUE(fifo.aguardar(200));
    EXPECT_EQ(linhasDoPapel(fifo.recebido()).section(QLatin1Char('|'), 0, 0).trimmed(), QStringLiteral("TESTE DE IMPRESSAO"));

    // Listing again follows the devices; leaving the list changes nothing.
    ASSERT_TRUE(abrirLista());
    // This folder is never created and no queue is given, so refreshing must leave the list empty
    // rather than fail.
    dispositivos.usar(workDir() + QStringLiteral("/vazia"), {});
    botao(QStringLiteral("ATUALIZAR"))->click();
    ASSERT_TRUE(waitUntil([&] { return top() && mostra(top(), QStringLiteral("Nenhuma impressora conectada")); }, 5000));
    top()->dismiss();
    ASSERT_TRUE(waitUntil([&] { return top() == nullptr; }));
    // Closing the list without a choice keeps the port, even though that device is no longer
    // listed.
    EXPECT_EQ(controller->impressora.portaComunicacao.peek(), fifo.caminho());

    // With printing off the field says so and cannot be tapped.
    page->habilitar->click();
    settle();
    ASSERT_NE(page->campoUsb(), nullptr);
    EXPECT_EQ(page->campoUsb()->campo()->labelText(), QStringLiteral("* Habilite a impressão"));
    tocar(page->campoUsb()->campo());
    // Events are handled first; otherwise a dialog about to open would be missed by the null
    // check.
    settle();
    EXPECT_EQ(top(), nullptr);
}

TEST_F(ImpressoraConfigPageTest, AStoredBluetoothRowListsThePairedDevicesAndTakesTheOneChosen)
{
    // Registered before the page opens, because loading a Bluetooth row already lists the devices.
    // The registration is static, so the end of the test registers an empty function, which brings
    // the host's own driver back.
    IPrinterPlugin::registerDriver(EnumPrinterType::bluetooth, [] { return std::make_unique<BluetoothRoteirizado>(); });
    ImpressoraConfigDto r = linhaGravada(EnumPrinterType::bluetooth);
    r.nomeImpressora = QStringLiteral("Balcao");
    r.serialImpressora = QStringLiteral("AA:01");
    service->saveOrUpdate(r);
    ImpressoraConfigPage* page = abrir();
    EXPECT_EQ(controller->dispositivosPareados.peek().size(), 2u);  // the load lists them
    ASSERT_NE(page->campoBluetooth(), nullptr);
    EXPECT_EQ(page->campoBluetooth()->campo()->text(), QStringLiteral("Balcao"));
    // Bluetooth is stored, so neither of the other two connection types may appear selected.
    EXPECT_FALSE(page->usb->isChecked() || page->rede->isChecked());

    tocar(page->campoBluetooth()->campo());
    ASSERT_TRUE(waitUntil([&] { return botao(QStringLiteral("CONFIGURAR BLUETOOTH")) != nullptr; }));
    shot(page, QStringLiteral("impressora_config_bluetooth_dialogo"));
    // The row is found by its address, since that identifies the device, and the name is checked
    // inside it.
    auto* linhaCozinha = findIn<QPushButton>(top(), QStringLiteral("BB:02"));
    ASSERT_NE(linhaCozinha, nullptr);
    EXPECT_TRUE(mostra(linhaCozinha, QStringLiteral("Cozinha")));
    linhaCozinha->click();
    ASSERT_TRUE(waitUntil([&] { return top() == nullptr; }));
    settle();
    const ImpressoraConfigStore& s = controller->impressora;
    EXPECT_EQ(s.nomeImpressora.peek(), QStringLiteral("Cozinha"));
    EXPECT_EQ(s.serialImpressora.peek(), QStringLiteral("BB:02"));
    // Taking another device replaces name and address together and leaves the row's 80 mm paper
    // and 48 columns in place.
    EXPECT_EQ(s.numeroColunas.peek(), 48);
    EXPECT_EQ(s.tamanhoBobinaImpressora.peek(), EnumTamanhoBobinaImpressora::bobina80MM);
    EXPECT_EQ(page->campoBluetooth()->campo()->text(), QStringLiteral("Cozinha"));
    // The same device again keeps the connection; another one closes it.
    ImpressoraConfigDto cozinha = controller->dispositivosPareados.peek()[1];
    EXPECT_FALSE(controller->escolherDispositivoPareado(cozinha));
    EXPECT_TRUE(controller->escolherDispositivoPareado(controller->dispositivosPareados.peek()[0]));

    // This host's own driver has no Bluetooth: the listing says so.
    IPrinterPlugin::registerDriver(EnumPrinterType::bluetooth, {});
    tocar(page->campoBluetooth()->campo());
    ASSERT_TRUE(waitUntil([&] { return top() && mostra(top(), QStringLiteral("Este dispositivo não possui hardware para bluetooth.")); }));
    top()->dismiss();
}

TEST_F(ImpressoraConfigPageTest, WhileATestPrintWaitsTheScreenRespondsThenItsRetrySendsTheSameCommand)
{
    TempoLimiteCurto limite(std::chrono::milliseconds(400));
    // The first try meets a sink that does not accept and runs into the 400 ms limit; the second
    // sink is for the retry.
    test_support::TcpSink surda(test_support::TcpSink::Modo::naoAceita);
    test_support::TcpSink sink;
    ImpressoraConfigPage* page = abrir();
    ImpressoraConfigStore& s = controller->impressora;
    action([&] {
        s.impressoraHabilitada = true;
        s.tipoComunicacaoImpressora = EnumPrinterType::network;
        s.ipComunicacao = QStringLiteral("127.0.0.1:%1").arg(surda.port());
        s.gavetaDinheiroHabilitado = true;
        s.gavetaComandoAbertura = QStringLiteral("27,112,0");
    });
    settle();
    auto* campo = new QLineEdit(&host);
    campo->show();
    QTest::keyClick(campo, Qt::Key_Space);  // the first key loads what typing needs
    campo->clear();
    settle();

    QElapsedTimer relogio;
    qint64 ultimo = -1;
    // Holds the time between neighbouring ticks; the first tick has no predecessor and adds
    // nothing.
    std::vector<qint64> intervalos;
    int batidas = 0;
    bool sobreposto = false;
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const qint64 agora = relogio.elapsed();
        if (ultimo >= 0) intervalos.push_back(agora - ultimo);
        ultimo = agora;
        // Remembers that the overlay was seen during some tick, since it is gone again by the time
        // the checks run.
        sobreposto = sobreposto || page->overlay->isShown();
        // About 50 ms into the wait a key press is queued for the field. It can be typed only if
        // the event loop runs while the print is waiting.
        if (++batidas == 10)
            QCoreApplication::postEvent(campo, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a")));
    });
    relogio.start();
    timer.start();
    auto out = startTask(page->imprimirTeste());
    // The task is started without waiting for its end, so the overlay can be observed while the
    // print is still under way.
    ASSERT_TRUE(waitUntil([&] { return page->overlay->isShown(); }));
    shot(page, QStringLiteral("impressora_config_imprimindo"));
    // The failure dialog marks the end of the first try, and the overlay must be gone once it
    // shows.
    ASSERT_TRUE(waitUntil([&] { return top() != nullptr; }, 5000));
    timer.stop();
    EXPECT_TRUE(sobreposto);
    EXPECT_FALSE(page->overlay->isShown());
    EXPECT_EQ(campo->text(), QStringLiteral("a"));
    // More than ten ticks also means at least ten intervals, so the maximum below has values to
    // compare.
    EXPECT_GT(batidas, 10);
    // A print on the UI thread would hold it for the whole 400 ms. The bound sits well below that
    // and well above what a busy test machine (suites in parallel on two cores) may delay a tick.
    EXPECT_LT(*std::max_element(intervalos.begin(), intervalos.end()), 250);
    shot(page, QStringLiteral("impressora_config_falha"));

    // The retry prints the values now on the screen with the drawer command of the first try.
    action([&] {
        s.ipComunicacao = QStringLiteral("127.0.0.1:%1").arg(sink.port());
        // A different command on the screen, so the bytes tell which one the retry used: 1,2 would
        // arrive as two bytes, the kept 27,112,0 as three.
        s.gavetaComandoAbertura = QStringLiteral("1,2");
    });
    ASSERT_NE(botao(QStringLiteral("TENTAR NOVAMENTE")), nullptr);
    botao(QStringLiteral("TENTAR NOVAMENTE"))->click();
    // The retry runs on this thread: wait with the event loop turning.
    ASSERT_TRUE(waitUntil([&] { return sink.connectionCount() >= 2; }, 5000));
    ASSERT_TRUE(sink.waitForCloses(2));
    EXPECT_EQ(bytesDe(sink.connections()[1]), QByteArray("\x1b\x70\x00", 3));
    // The task of the first try is still open while its retry runs, so the test waits for it to
    // end before its locals go away.
    ASSERT_TRUE(waitUntil([&] { return out->done; }));
}
