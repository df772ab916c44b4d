/*
 * Sends receipts and cash drawer commands through the print service and compares the bytes that
 * come out with what the printer should get. A test builds a printer configuration, lays out a
 * small document and runs its coroutine with the event loop turning, then reads the job back from
 * a TCP sink, a FIFO or a PDF file. The fixture swaps the service's sleep hook for a recorder, so
 * pauses are checked as numbers and cost no time. Static hooks replaced by a test are put back
 * before it ends, because later tests in the process share them.
 */
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPrinter>
#include <QTimer>

#include <gtest/gtest.h>

#include "component_test.h"
#include "cupomaro/src/comprovante.h"
#include "cupomaro/src/comprovante_imagem.h"
#include "escpos_decoder.h"
#include "impressao_fixture.h"
#include "qt_printers.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/comprovante/comprovante_documento.h"
#include "shared/comprovante/impressao_comprovante_service.h"
#include "shared/plugins/printer_plugin_base/printer_fila_sistema.h"
#include "shared/plugins/printer_plugin_base/printer_plugin_base.h"
#include "tcp_sink.h"
#include "work_dir_test.h"

using test_support::TcpSink;

namespace {

// Runs a coroutine to its end with the event loop turning; rethrows its failure.
template <typename T>
void executar(QCoro::Task<T> task, int limiteMs = 5000)
{
    // The task's outcome is kept in out: a run past limiteMs becomes a runtime_error of its own,
    // so a hang fails the test instead of blocking it, and a stored failure is thrown again for
    // the caller to catch by its own type.
    auto out = startTask(std::move(task));
    if (!waitUntil([&] { return out->done; }, limiteMs)) throw std::runtime_error("did not finish");
    if (out->error) std::rethrow_exception(out->error);
}

// The paper's lines without the blank ones the cut feeds.
QString linhas(const QByteArray& job)
{
    QStringList l = EscPosDecoder::plainText(job).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return l.join(QLatin1Char('|'));
}

// Turns a failure into its text so a test can compare it in one line. Handlers are tried in order,
// so an AppException gives its own message, while the time-out thrown by executar arrives as "did
// not finish". Success gives a marker, which makes a missing error show up in the comparison.
QString erroDe(const std::function<void()>& f)
{
    try {
        f();
    } catch (const AppException& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("(sem erro)");
}

// The base configuration the tests vary: printer and drawer enabled, 58 mm paper with 32 columns,
// at a loopback port. Tests that use another connection type overwrite the type and pass port 1,
// since the network address then plays no part.
ImpressoraConfigDto rede(int porta, std::optional<EnumPrinterMode> modo = EnumPrinterMode::desabilitado)
{
    ImpressoraConfigDto r;
    r.impressoraHabilitada = true;
    r.tipoComunicacaoImpressora = EnumPrinterType::network;
    r.ipComunicacao = QStringLiteral("127.0.0.1:%1").arg(porta);
    r.numeroColunas = 32;
    r.tamanhoBobinaImpressora = 58;
    r.configuracao = modo;
    r.gavetaDinheiroHabilitado = true;
    return r;
}

// A small receipt laid out on the document's own layout.
class ComprovanteSimples : public ComprovanteDocumento {
public:
    using ComprovanteDocumento::ComprovanteDocumento;
    // Lays out the numbered lines and the cut before imprimir is called, so the job holds the
    // whole receipt. The coroutine works on this object, which must therefore outlive the task.
    // The parameter hides the free function linhas in here.
    QCoro::Task<bool> build(int linhas = 2)
    {
        comprovante->initialize();
        for (int i = 0; i < linhas; ++i) comprovante->text(QStringLiteral("LINHA %1").arg(i + 1));
        comprovante->cut();
        QCoro::Task<bool> imprimindo = imprimir();
        const bool ok = co_await std::move(imprimindo);
        co_return ok;
    }
};

class DispatchTest : public ComponentTest {
protected:
    void SetUp() override
    {
        ComponentTest::SetUp();
        // Records the length of each pause instead of sleeping. The lock allows the service to
        // call this from another thread than the one reading the list.
        ImpressaoComprovanteService::sleeper() = [this](std::chrono::milliseconds t) {
            std::lock_guard lock(m);
            pausas.push_back(t.count());
        };
    }
    void TearDown() override
    {
        // The recorder holds a pointer to this fixture, so it must be replaced before the fixture
        // is destroyed; from here on pauses really sleep again.
        ImpressaoComprovanteService::sleeper() = [](std::chrono::milliseconds t) { std::this_thread::sleep_for(t); };
        ComponentTest::TearDown();
    }
    // Returns a copy taken under the lock, so the caller can compare it without holding the mutex.
    std::vector<long long> pausasFeitas()
    {
        std::lock_guard lock(m);
        return pausas;
    }
    std::mutex m;
    std::vector<long long> pausas;
};

}  // namespace

TEST_F(DispatchTest, AReceiptReachesTheNetworkPrinterAndOnlyModo1Pauses)
{
    TcpSink sink;
    // Each job is finished before the next one starts, so connection 0 is the desabilitado receipt
    // and connection 1 the modo1 one.
    for (auto modo : {EnumPrinterMode::desabilitado, EnumPrinterMode::modo1}) {
        ComprovanteSimples doc(DadosEmpresaDto{}, rede(sink.port(), modo));
        executar(doc.build(3));
    }
    ASSERT_TRUE(sink.waitForCloses(2));
    const auto recebido = sink.connections();
    ASSERT_EQ(recebido.size(), 2u);
    for (const auto& job : recebido)
        EXPECT_EQ(linhas(bytesDe(job)), QStringLiteral("LINHA 1|LINHA 2|LINHA 3|--- corte ---"));
    const QByteArray segundo = bytesDe(recebido[1]);
    // The list must hold exactly one entry, which also proves that the first job recorded no
    // pause. The entry is 140 ms for each newline byte in the job plus a fixed 700 ms.
    EXPECT_EQ(pausasFeitas(), (std::vector<long long>{140 * segundo.count('\n') + 700}));

    const cupomaro::ImpressoraConfig modo1(1);
    // The newlines go to offsets 0, 70, up to 2730, inside the 3000 bytes. That gives 40 * 140 +
    // 700 = 6300 ms. The longer job has the same 40 newlines in 5001 bytes and costs 600 ms more,
    // 6900. The 5000 bytes of x have no newline and get no such addition, so 700 remains. The same
    // long job in modo2 gets no pause.
    QByteArray quarentaLinhas(3000, 'a');
    for (int i = 0; i < 40; ++i) quarentaLinhas[i * 70] = '\n';
    QByteArray maior = quarentaLinhas + QByteArray(2001, 'b');
    using std::chrono::milliseconds;
    EXPECT_EQ(ImpressaoComprovanteService::pausaAposImpressao(EnumPrinterMode::modo1, quarentaLinhas, modo1), milliseconds(6300));
    EXPECT_EQ(ImpressaoComprovanteService::pausaAposImpressao(EnumPrinterMode::modo1, maior, modo1), milliseconds(6900));
    EXPECT_EQ(ImpressaoComprovanteService::pausaAposImpressao(EnumPrinterMode::modo1, QByteArray(5000, 'x'), modo1),
              milliseconds(700));
    EXPECT_EQ(ImpressaoComprovanteService::pausaAposImpressao(EnumPrinterMode::modo2, maior, modo1), milliseconds(0));
}

TEST_F(DispatchTest, TheModePicksTheLayoutAndADisabledPrinterSendsNothing)
{
    auto pos = rede(1, EnumPrinterMode::pos);
    pos.numeroColunas.reset();
    // The temporary document lives until the end of the full expression, so the cast still sees a
    // living object; the pointer is only compared with null.
    EXPECT_NE(dynamic_cast<cupomaro::ComprovanteImagem*>(ComprovanteDocumento(DadosEmpresaDto{}, pos).comprovante.get()), nullptr);
    auto semModo = rede(1, std::nullopt);
    semModo.numeroColunas.reset();
    ComprovanteDocumento escpos(DadosEmpresaDto{}, semModo);
    EXPECT_NE(dynamic_cast<cupomaro::Comprovante*>(escpos.comprovante.get()), nullptr);
    // With neither a mode nor a column count the text layout falls back to 48 columns, although
    // the paper here is set to 58 mm.
    EXPECT_EQ(escpos.comprovante->numeroColunas(), 48);

    TcpSink sink;
    // An unset flag must count as disabled, just like false. The address points at a listening
    // sink, so anything sent by mistake would be counted at the end.
    for (std::optional<bool> habilitada : {std::optional<bool>(false), std::optional<bool>()}) {
        auto r = rede(sink.port());
        r.impressoraHabilitada = habilitada;
        ComprovanteSimples doc(DadosEmpresaDto{}, r);
        try {
            executar(doc.build());
            ADD_FAILURE();
        } catch (const PrinterDisabledException& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Impressora não habilitada."));
        }
        EXPECT_EQ(erroDe([&] { executar(ImpressaoComprovanteService::abrirGaveta(r)); }),
                  QStringLiteral("Impressora não habilitada."));
    }
    auto semGaveta = rede(sink.port());
    semGaveta.gavetaDinheiroHabilitado = false;
    EXPECT_EQ(erroDe([&] { executar(ImpressaoComprovanteService::abrirGaveta(semGaveta)); }),
              QStringLiteral("Gaveta de dinheiro não habilitada"));
    EXPECT_EQ(sink.connectionCount(), 0);
}

TEST_F(DispatchTest, TheDrawerSendsOnlyItsCommandAsItsOwnJob)
{
    TcpSink sink;
    // The expected bytes carry an explicit length because some contain a zero, which would end a
    // plain C string. Blanks around the numbers are dropped, and a missing command gives one zero
    // byte for personalizado and elgin. Numbers keep their low eight bits: 283 is 256 + 27 and
    // becomes 0x1b, and -1 becomes 0xff.
    const struct {
        EnumGavetaDinheiroImpressora modelo;
        std::optional<QString> comando;
        QByteArray esperado;
    } casos[] = {
        {EnumGavetaDinheiroImpressora::bematech, std::nullopt, QByteArray("\x1b\x76\x8c", 3)},
        {EnumGavetaDinheiroImpressora::personalizado, QStringLiteral(" 27 , 112 , 0 "), QByteArray("\x1b\x70\x00", 3)},
        {EnumGavetaDinheiroImpressora::personalizado, std::nullopt, QByteArray("\x00", 1)},
        {EnumGavetaDinheiroImpressora::elgin, std::nullopt, QByteArray("\x00", 1)},
        {EnumGavetaDinheiroImpressora::epson, QStringLiteral("283,-1"), QByteArray("\x1b\xff", 2)},
    };
    for (const auto& c : casos) {
        auto r = rede(sink.port(), EnumPrinterMode::modo1);
        r.gavetaModeloImpressora = c.modelo;
        executar(ImpressaoComprovanteService::abrirGaveta(r, c.comando));
    }
    ASSERT_TRUE(sink.waitForCloses(5));
    const auto recebido = sink.connections();
    ASSERT_EQ(recebido.size(), 5u);
    // The drawer calls ran one after the other, so connection i belongs to case i.
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(bytesDe(recebido[i]), casos[i].esperado) << i;
    EXPECT_TRUE(pausasFeitas().empty());  // no pause after a drawer, even in modo1

    // A command that is not a list of numbers fails before anything is sent.
    for (const QString& ruim : {QStringLiteral("27,a"), QStringLiteral("27,,112"), QString()}) {
        // An empty part between two commas is refused like a letter. A command that is present but
        // empty is refused too, unlike std::nullopt above, which sends the zero byte.
        auto r = rede(sink.port());
        EXPECT_EQ(erroDe([&] { executar(ImpressaoComprovanteService::abrirGaveta(r, ruim)); }),
                  QStringLiteral("Comando de abertura da gaveta inválido: \"%1\".").arg(ruim));
    }
    EXPECT_EQ(sink.connectionCount(), 5);
}

TEST_F(DispatchTest, AUsbJobGoesToTheDevicePathAndAnUnpluggedOneFails)
{
    FifoImpressora fifo(workDir() + QStringLiteral("/lp0"));
    ImpressoraConfigDto r = rede(1);
    r.tipoComunicacaoImpressora = EnumPrinterType::usbSerial;
    r.portaComunicacao = fifo.caminho();
    ComprovanteSimples doc(DadosEmpresaDto{}, r);
    executar(doc.build());
    // The print can end before the FIFO's reader thread has taken the last bytes, so the test
    // waits for the cut before comparing the whole job.
    ASSERT_TRUE(waitUntil([&] { return linhas(bytesDe(fifo.recebido())).endsWith(QStringLiteral("--- corte ---")); }));
    EXPECT_EQ(linhas(bytesDe(fifo.recebido())), QStringLiteral("LINHA 1|LINHA 2|--- corte ---"));

    // Nothing was ever created at this path, which is how an unplugged printer looks to the
    // driver.
    r.portaComunicacao = workDir() + QStringLiteral("/lp9");
    ComprovanteSimples desligada(DadosEmpresaDto{}, r);
    try {
        executar(desligada.build());
        ADD_FAILURE();
    } catch (const PrinterException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("A conexão serial não foi iniciada."));
    }
}

TEST_F(DispatchTest, TheSystemQueuePrintsThePictureAndRefusesOtherModesAndTheDrawer)
{
    const QString pdf = workDir() + QStringLiteral("/fila.pdf");
    QString filaPedida;
    // Both hooks are static and the new ones capture locals of this test by reference, so the
    // originals are kept here and put back at the end.
    auto originalFilas = PrinterFilaSistema::filas();
    auto originalPrinter = PrinterFilaSistema::criarPrinter();
    PrinterFilaSistema::filas() = [] { return QStringList{QStringLiteral("Balcao")}; };
    PrinterFilaSistema::criarPrinter() = [&](const QString& fila) {
        filaPedida = fila;
        auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
        p->setOutputFormat(QPrinter::PdfFormat);
        p->setOutputFileName(pdf);
        return p;
    };
    ImpressoraConfigDto r = rede(1, EnumPrinterMode::pos);
    r.tipoComunicacaoImpressora = EnumPrinterType::usbSerial;
    r.portaComunicacao = QStringLiteral("fila:Balcao");
    ComprovanteSimples doc(DadosEmpresaDto{}, r);
    executar(doc.build(5), 15000);
    // The "fila:" prefix only marks the port as a queue; the printer is asked for by the bare
    // name.
    EXPECT_EQ(filaPedida, QStringLiteral("Balcao"));
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(5).startsWith("%PDF"));
    EXPECT_GT(f.size(), 1000);

    // The queue is expected last, after whatever devices the machine itself has, so only the final
    // entry is compared.
    const auto lista = PrinterPluginBase::getPluginByPrinterType(EnumPrinterType::usbSerial)->getPrintersDevices();
    ASSERT_FALSE(lista.empty());
    EXPECT_EQ(lista.back(), (PrinterDevice{QStringLiteral("Balcao"), QStringLiteral("fila:Balcao"), EnumPrinterType::usbSerial}));

    r.configuracao = EnumPrinterMode::desabilitado;
    ComprovanteSimples escpos(DadosEmpresaDto{}, r);
    EXPECT_EQ(erroDe([&] { executar(escpos.build()); }), QStringLiteral("Para imprimir pela fila do sistema, selecione o modo POS."));
    // Back in pos mode, so the refusal that follows comes from the queue and not from the mode.
    r.configuracao = EnumPrinterMode::pos;
    EXPECT_EQ(erroDe([&] { executar(ImpressaoComprovanteService::abrirGaveta(r)); }),
              QStringLiteral("A gaveta de dinheiro não pode ser aberta pela fila do sistema."));
    PrinterFilaSistema::filas() = originalFilas;
    PrinterFilaSistema::criarPrinter() = originalPrinter;
}

TEST_F(DispatchTest, WhileAPrinterDoesNotAnswerTheScreenKeepsResponding)
{
    TempoLimiteCurto limite(std::chrono::milliseconds(400));
    // This sink does not accept the connection, so the connect attempt lasts until the 400 ms
    // limit set above.
    TcpSink surda(TcpSink::Modo::naoAceita);
    auto* campo = new QLineEdit(&host);
    campo->show();
    campo->setFocus();
    QTest::keyClick(campo, Qt::Key_Space);  // the first key loads what typing needs
    campo->clear();
    settle();

    QElapsedTimer relogio;
    // A value of -1 means no tick yet, so the first tick starts the measurement without adding an
    // interval.
    qint64 ultimo = -1, maiorIntervalo = 0;
    int batidas = 0, batidaDoMaior = 0;
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const qint64 agora = relogio.elapsed();
        if (ultimo >= 0) {
            if (agora - ultimo > maiorIntervalo) {
                maiorIntervalo = agora - ultimo;
                batidaDoMaior = batidas;
            }
        }
        ultimo = agora;
        // Ten ticks of 5 ms put the key press at about 50 ms, well inside the 400 ms wait. The
        // event is posted rather than sent, so it is handled only if the event loop keeps turning;
        // the queue owns and deletes it.
        if (++batidas == 10)
            QCoreApplication::postEvent(campo, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a")));
    });
    // The clock starts before the timer because the tick handler reads it, and an unstarted
    // QElapsedTimer has no defined elapsed time.
    relogio.start();
    timer.start();
    ComprovanteSimples doc(DadosEmpresaDto{}, rede(surda.port()));
    auto out = startTask(doc.build());
    ASSERT_TRUE(waitUntil([&] { return out->done; }, 5000));
    timer.stop();
    ASSERT_TRUE(out->error);
    EXPECT_EQ(ErrorDialog::textOf(out->error),
              QStringLiteral("O tempo limite de conexão foi alcançado. Verifique a sua impressora.\nIP configurado: \"127.0.0.1:%1\"")
                  .arg(surda.port()));
    // Shows that the job really waited for the limit; the 20 ms below 400 leave room for timer
    // rounding.
    EXPECT_GE(relogio.elapsed(), 380);
    EXPECT_GT(batidas, 10);
    EXPECT_EQ(campo->text(), QStringLiteral("a"));
    // A job on the UI thread would hold it for the whole 400 ms. The bound sits well below that
    // and well above what a busy test machine (suites in parallel on two cores) may delay a tick.
    EXPECT_LT(maiorIntervalo, 250) << "the UI thread was held up at tick " << batidaDoMaior << " of " << batidas;
}
