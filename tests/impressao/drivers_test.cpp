/*
 * Calls the network, USB and Bluetooth printer drivers directly on the test's thread and checks
 * the bytes they deliver or the exact message they fail with. TCP sinks and FIFOs in the work
 * folder play the printers, including ones that refuse, stall or never read. Tests about stalled
 * printers shorten the shared time limit through a guard object and also bound the time taken, so
 * a driver that hangs is told apart from one that gives up.
 */
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include "imprilo/src/exceptions/printer_exception.h"
#include "imprilo/src/printers/bluetooth/printer_bluetooth.h"
#include "imprilo/src/printers/network/printer_network.h"
#include "imprilo/src/printers/usb_serial/printer_usb_serial.h"
#include "impressao_fixture.h"
#include "qt_printers.h"
#include "tcp_sink.h"
#include "work_dir_test.h"

using test_support::TcpSink;

namespace {

// Only AppException is turned into text; another exception type escapes and fails the test, so a
// driver leaking a foreign error is noticed.
QString mensagemDe(const std::function<void()>& f)
{
    try {
        f();
    } catch (const AppException& e) {
        return e.message();
    }
    return QStringLiteral("(sem erro)");
}

// Network failures end with the configured address on a line of its own, written as it was
// configured. The USB messages below are compared without it.
QString sufixo(const QString& conexao) { return QStringLiteral("\nIP configurado: \"%1\"").arg(conexao); }

class DriversTest : public test_support::WorkDirTest {};

}  // namespace

TEST_F(DriversTest, NetworkAddressesAreParsedOrRefusedWithTheConfiguredAddress)
{
    TcpSink sink;
    const QString porta = QString::number(sink.port());
    // Every form that reaches the printer, blanks around the parts and a third part included.
    for (const QString& conexao : {QStringLiteral("127.0.0.1:") + porta, QStringLiteral(" 127.0.0.1 : ") + porta,
                                   QStringLiteral("127.0.0.1:") + porta + QStringLiteral(":7"),
                                   QStringLiteral("localhost:") + porta}) {
        // A third part such as ":7" is ignored, and "localhost" shows that names are resolved as
        // well as numeric addresses.
        PrinterNetwork().print({conexao, QByteArray("ola\n"), true});
    }
    ASSERT_TRUE(sink.waitForCloses(4));
    EXPECT_EQ(sink.connections(), (std::vector<std::string>(4, "ola\n")));

    // An address without any port gets the general communication message, while an empty host or a
    // port that is no number gets the format message.
    const struct {
        std::optional<QString> conexao;
        QString mensagem;
    } recusados[] = {
        {QStringLiteral("192.168.0.20"), QStringLiteral("Não foi possível realizar a comunicação com a impressora.")},
        {QStringLiteral(":9100"), QStringLiteral("O IP da impressora não está no formato correto.")},
        {QStringLiteral("192.168.0.20:abc"), QStringLiteral("O IP da impressora não está no formato correto.")},
        {std::nullopt, QStringLiteral("O IP da impressora não foi informado.")},
    };
    for (const auto& c : recusados) {
        try {
            PrinterNetwork().print({c.conexao, QByteArray("x"), true});
            ADD_FAILURE() << "accepted";
        } catch (const PrinterException& e) {
            // Always a plain PrinterException, so the dialog never mistakes it for a settings error.
            EXPECT_EQ(typeid(e), typeid(PrinterException));
            // A missing address appears in the message as the word null.
            EXPECT_EQ(e.message(), c.mensagem + sufixo(c.conexao.value_or(QStringLiteral("null"))));
        }
    }
    // Still the four connections from the accepted forms, so no refused address reached the sink.
    EXPECT_EQ(sink.connectionCount(), 4);
    EXPECT_TRUE(PrinterNetwork().getPrintersDevices().empty());
}

TEST_F(DriversTest, APrinterThatIsOffRefusesTimesOutOrCannotBeReached)
{
    TempoLimiteCurto limite(std::chrono::milliseconds(300));
    // Nobody listens on this port, so the connection is refused at once and the driver must not
    // report it as a time-out.
    const QString fechada = QStringLiteral("127.0.0.1:%1").arg(TcpSink::closedPort());
    EXPECT_EQ(mensagemDe([&] { PrinterNetwork().print({fechada, QByteArray("x"), true}); }),
              QStringLiteral("A impressora recusou a comunicação. Verifique o IP configurado.") + sufixo(fechada));

    TcpSink surda(TcpSink::Modo::naoAceita);
    const QString cheia = QStringLiteral("127.0.0.1:%1").arg(surda.port());
    const auto inicio = std::chrono::steady_clock::now();
    EXPECT_EQ(mensagemDe([&] { PrinterNetwork().print({cheia, QByteArray("x"), true}); }),
              QStringLiteral("O tempo limite de conexão foi alcançado. Verifique a sua impressora.") + sufixo(cheia));
    const auto passou = std::chrono::steady_clock::now() - inicio;
    // The lower bound shows that the driver waited for its 300 ms limit, less some rounding; the
    // upper one that it used this limit and not the much longer default.
    EXPECT_GE(passou, std::chrono::milliseconds(280));
    EXPECT_LT(passou, std::chrono::seconds(3));

    // The .invalid top-level domain is reserved and never resolves, so this fails at the name
    // lookup and not at the connection.
    const QString desconhecido = QStringLiteral("impressora.invalid:9100");
    EXPECT_EQ(mensagemDe([&] { PrinterNetwork().print({desconhecido, QByteArray("x"), true}); }),
              QStringLiteral("Não foi possível realizar a comunicação com a impressora.") + sufixo(desconhecido));
}

TEST_F(DriversTest, APrinterThatNeverReadsStillGetsTheJobHandedOverAndClosed)
{
    TcpSink muda(TcpSink::Modo::naoLe);
    // The 2000 bytes fit in the system's socket buffers, so the driver can hand over the job and
    // close although the other side reads nothing.
    PrinterNetwork().print({QStringLiteral("127.0.0.1:%1").arg(muda.port()), QByteArray(2000, 'a'), true});
    // The sink may count the connection only after print has returned, so the test polls for it,
    // about one second at most.
    for (int i = 0; i < 500 && muda.connectionCount() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(muda.connectionCount(), 1);
}

TEST_F(DriversTest, ADevicePathPrintsToACharacterDeviceOrFifoAndNeverToAFile)
{
    FifoImpressora fifo(workDir() + QStringLiteral("/lp0"));
    QByteArray job;
    for (int i = 0; i < 300; ++i) job += QByteArray("linha ") + QByteArray::number(i) + '\n';
    PrinterUsbSerial().print({fifo.caminho(), job, true});
    // Ten bytes are nine visible in the literal plus its closing zero, and the same ten are
    // expected back. The FIFO's reader stays open between the two prints, so the jobs arrive one
    // behind the other, 2900 bytes in all.
    PrinterUsbSerial().print({fifo.caminho(), QByteArray("\x1b\x40um a um", 10), false});
    ASSERT_TRUE(fifo.aguardar(static_cast<size_t>(job.size() + 10)));
    EXPECT_EQ(bytesDe(fifo.recebido()), job + QByteArray("\x1b\x40um a um", 10));

    // A typed path that names a file must leave the file as it was.
    const QString arquivo = workDir() + QStringLiteral("/vendas.db");
    {
        // The inner scope closes the file, so its content is on disk before the driver is given
        // the path.
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("conteudo importante");
    }
    // A FIFO without a reader: a blocking open for writing would wait for one for ever, while a
    // non-blocking open fails.
    const QString semLeitor = workDir() + QStringLiteral("/sem_leitor");
    ASSERT_EQ(::mkfifo(semLeitor.toLocal8Bit().constData(), 0600), 0);
    const QString naoIniciada = QStringLiteral("A conexão serial não foi iniciada.");
    for (const QString& caminho : {arquivo, workDir() + QStringLiteral("/nao_existe"), workDir(), semLeitor})
        EXPECT_EQ(mensagemDe([&] { PrinterUsbSerial().print({caminho, QByteArray("XYZ"), true}); }), naoIniciada)
            << caminho.toStdString();
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("conteudo importante"));
    // The driver must not create what it was asked to open, or a mistyped port would leave a file
    // behind.
    EXPECT_FALSE(QFileInfo::exists(workDir() + QStringLiteral("/nao_existe")));
    EXPECT_EQ(mensagemDe([] { PrinterUsbSerial().print({QString(), QByteArray("x"), true}); }),
              QStringLiteral("A porta serial não foi informada."));
}

TEST_F(DriversTest, AStuckDeviceFailsWithTheTimeOutInsteadOfHanging)
{
    TempoLimiteCurto limite(std::chrono::milliseconds(250));
    // The stopped reader still holds the FIFO open, so opening it for writing succeeds and the
    // failure comes from the write.
    FifoImpressora parada(workDir() + QStringLiteral("/lp_parada"), false);
    const auto inicio = std::chrono::steady_clock::now();
    // More than the FIFO holds (64 KiB), so the writer stalls.
    EXPECT_EQ(mensagemDe([&] { PrinterUsbSerial().print({parada.caminho(), QByteArray(256 * 1024, 'x'), true}); }),
              QStringLiteral("O tempo limite de conexão foi alcançado. Verifique a sua impressora."));
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(3));
}

TEST_F(DriversTest, DeviceListingNamesEachPathOnceAsImpressoraUsb)
{
    // FifoImpressora does not create folders, so they must exist first.
    QDir(workDir()).mkpath(QStringLiteral("dev/usb"));
    FifoImpressora a(workDir() + QStringLiteral("/dev/usb/lp0"));
    FifoImpressora b(workDir() + QStringLiteral("/dev/usb/lp1"));
    FifoImpressora c(workDir() + QStringLiteral("/dev/ttyUSB0"));
    // The searches are static, so they are restored right after the listing and before the
    // comparison. The result follows the order of the searches: the lp nodes first, then the tty
    // one.
    const auto original = PrinterUsbSerial::buscas();
    PrinterUsbSerial::buscas() = {{workDir() + QStringLiteral("/dev/usb"), {QStringLiteral("lp*")}},
                                  {workDir() + QStringLiteral("/dev"), {QStringLiteral("ttyUSB*"), QStringLiteral("ttyACM*")}}};
    const auto lista = PrinterUsbSerial().getPrintersDevices();
    PrinterUsbSerial::buscas() = original;
    const QString usb = QStringLiteral("Impressora USB");
    EXPECT_EQ(lista, (std::vector<PrinterDevice>{{usb, a.caminho(), EnumPrinterType::usbSerial},
                                                 {usb, b.caminho(), EnumPrinterType::usbSerial},
                                                 {usb, c.caminho(), EnumPrinterType::usbSerial}}));
}

TEST_F(DriversTest, EachTypeGetsItsDriverBluetoothHasNoHardwareHereAndSdkIsRefused)
{
    EXPECT_NE(dynamic_cast<PrinterNetwork*>(IPrinterPlugin::getPrinter(EnumPrinterType::network).get()), nullptr);
    EXPECT_NE(dynamic_cast<PrinterUsbSerial*>(IPrinterPlugin::getPrinter(EnumPrinterType::usbSerial).get()), nullptr);
    // Listing and printing must both refuse with the same message, so the user learns the cause
    // whichever comes first.
    auto bt = IPrinterPlugin::getPrinter(EnumPrinterType::bluetooth);
    const QString semHardware = QStringLiteral("Este dispositivo não possui hardware para bluetooth.");
    EXPECT_EQ(mensagemDe([&] { bt->getPrintersDevices(); }), semHardware);
    EXPECT_EQ(mensagemDe([&] { bt->print({QStringLiteral("00:11:22:33:44:55"), QByteArray("x"), true}); }), semHardware);
    EXPECT_EQ(mensagemDe([] { IPrinterPlugin::getPrinter(EnumPrinterType::sdk); }),
              QStringLiteral("Para o tipo SDK, utilize o posquin."));
    // A number cast to the enum, as a damaged setting could give, must be refused with a message
    // and not yield a null driver.
    EXPECT_EQ(mensagemDe([] { IPrinterPlugin::getPrinter(static_cast<EnumPrinterType>(7)); }),
              QStringLiteral("Comunicação com a impressora não suportada."));
}
