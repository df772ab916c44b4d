/*
 * Checks how WindowsDevice finds the serial number and manufacturer by trying several commands in
 * turn. ExecutorFalso replaces the process runner: it answers from a table and records each call.
 * The cases supply raw tool output, headers and line ends included, and compare the cleaned
 * result, while the last test looks at the calls themselves.
 */
#include <map>
#include <stdexcept>

#include <gtest/gtest.h>

#include "dadorim/src/windows_device.h"

using namespace dadorim;

namespace {

// Answers each command line or program call from a table; a missing entry is a tool that is
// not installed (cannot be started).
class ExecutorFalso final : public ExecutorProcessos {
public:
    // Keyed by the whole command, with a program's name and arguments joined by spaces. An empty
    // value means the tool ran and printed nothing, which is not the same as a missing entry.
    std::map<QString, QByteArray> respostas;
    // Each call in order, including those that then fail, since it is recorded before the look-up.
    QStringList chamadas;
    // Only direct program calls are kept here, one argument list per call.
    QList<QStringList> argumentos;

    QByteArray viaShell(const QString& linha) override { return responder(linha); }
    QByteArray programa(const QString& programa, const QStringList& argumentos) override
    {
        // The parameter has the same name as the member, so this-> is needed to reach the list.
        this->argumentos << argumentos;
        return responder(programa + QLatin1Char(' ') + argumentos.join(QLatin1Char(' ')));
    }

private:
    QByteArray responder(const QString& chave)
    {
        chamadas << chave;
        auto it = respostas.find(chave);
        if (it == respostas.end()) throw std::runtime_error("não encontrado");
        return it->second;
    }
};

// The first three are shell lines and the three after them are joined program calls. They must
// match the real commands character for character, or the fake reports the tool as not installed.
const QString kWmicUuid = QStringLiteral("wmic csproduct get UUID");
const QString kWmicBios = QStringLiteral("wmic bios get serialnumber");
const QString kWmicFabricante = QStringLiteral("wmic computersystem get manufacturer");
const QString kCimUuid = QStringLiteral("powershell Get-CimInstance -ClassName Win32_ComputerSystemProduct | Select-Object -ExpandProperty UUID");
const QString kCimBios = QStringLiteral("powershell Get-CimInstance -ClassName Win32_BIOS | Select-Object -ExpandProperty SerialNumber");
const QString kCimFabricante = QStringLiteral("powershell Get-CimInstance -ClassName Win32_ComputerSystem | Select-Object -ExpandProperty Manufacturer");

}  // namespace

TEST(DadorimWindowsDevice, SerialTakesTheFirstSourceThatAnswers)
{
    struct Caso {
        const char* nome;
        std::map<QString, QByteArray> respostas;
        std::optional<QString> esperado;
    };
    // wmic prints a header line before the value, so "SerialNumber\r\nBR123\r\n" gives BR123 and a
    // header alone counts as no answer. The PowerShell output has no header and is only trimmed.
    // The sources follow as wmic UUID, wmic BIOS, PowerShell UUID, PowerShell BIOS.
    const Caso casos[] = {
        {"wmic responde", {{kWmicUuid, "UUID  \r\r\n4C4C4544-0031  \r\r\n\r\r\n"}}, QStringLiteral("4C4C4544-0031")},
        {"uuid vazio, bios responde", {{kWmicUuid, "UUID\r\n\r\n"}, {kWmicBios, "SerialNumber\r\nBR123\r\n"}}, QStringLiteral("BR123")},
        {"wmic só cabeçalho", {{kWmicUuid, "UUID"}, {kWmicBios, "SerialNumber"}, {kCimUuid, " 0A1B-2C \r\n"}}, QStringLiteral("0A1B-2C")},
        {"wmic sem saída", {{kWmicUuid, ""}, {kWmicBios, ""}, {kCimUuid, ""}, {kCimBios, "XYZ\r\n"}}, QStringLiteral("XYZ")},
        {"wmic ausente", {{kCimUuid, "ABC"}}, QStringLiteral("ABC")},
        {"nada", {{kWmicUuid, ""}, {kWmicBios, ""}, {kCimUuid, "\r\n"}, {kCimBios, "  "}}, std::nullopt},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ExecutorFalso executor;
        executor.respostas = c.respostas;
        EXPECT_EQ(WindowsDevice(executor).serial(), c.esperado);
    }
    // PowerShell failing after wmic gave nothing ends the look-up with that failure.
    ExecutorFalso executor;
    executor.respostas = {{kWmicUuid, ""}, {kWmicBios, ""}};
    // Neither PowerShell command is in the table, so the fake throws. That differs from the "nada"
    // case, where the tools run but print nothing and the result is nullopt.
    EXPECT_THROW(WindowsDevice(executor).serial(), std::runtime_error);
}

TEST(DadorimWindowsDevice, ManufacturerFallsBackAndNeverFails)
{
    struct Caso {
        const char* nome;
        std::map<QString, QByteArray> respostas;
        std::optional<QString> esperado;
    };
    // With an empty table both commands throw, yet the result is nullopt: unlike serial(),
    // manufacturer() lets no tool failure out.
    const Caso casos[] = {
        {"wmic", {{kWmicFabricante, "Manufacturer\r\nLENOVO\r\n"}}, QStringLiteral("LENOVO")},
        {"só cabeçalho", {{kWmicFabricante, "Manufacturer\r\n"}, {kCimFabricante, "HP\r\n"}}, QStringLiteral("HP")},
        {"wmic ausente", {{kCimFabricante, "ASUS"}}, QStringLiteral("ASUS")},
        {"nenhuma ferramenta", {}, std::nullopt},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ExecutorFalso executor;
        executor.respostas = c.respostas;
        EXPECT_EQ(WindowsDevice(executor).manufacturer(), c.esperado);
    }
}

TEST(DadorimWindowsDevice, PowerShellGetsItsArgumentsApartFromAnyShell)
{
    ExecutorFalso executor;
    executor.respostas = {{kCimUuid, "ABC"}};
    WindowsDevice(executor).serial();
    // A missing wmic is not tried a second time for the BIOS number. With empty output, by
    // contrast, that second query is made.
    ASSERT_EQ(executor.chamadas.size(), 2);  // wmic missing, then PowerShell directly
    EXPECT_EQ(executor.chamadas[0], kWmicUuid);
    EXPECT_EQ(executor.chamadas[1], kCimUuid);
    ASSERT_EQ(executor.argumentos.size(), 1);
    // The pipe sign travels as an argument of its own, so it is PowerShell that reads it and
    // builds the pipeline.
    EXPECT_EQ(executor.argumentos[0],
              (QStringList{"Get-CimInstance", "-ClassName", "Win32_ComputerSystemProduct", "|", "Select-Object",
                           "-ExpandProperty", "UUID"}));
}
