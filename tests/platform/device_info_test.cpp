/*
 * Checks how a machine is described and how that description becomes request headers. Pure text
 * functions are tested first, then the Linux plugin, which reads its values from files under a
 * fake root. The last group covers the loader, which merges the plugin's values with the company's
 * CNPJ and the installation serial into an ordered map and converts that map to headers. Values
 * from the machine may be missing and get defaults, but a missing installation serial makes the
 * fetch fail.
 */
#include <QDir>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform_fakes.h"
#include "shared/exceptions/app_exception.h"
#include "shared/plugins/device_info_loader.h"
#include "shared/plugins/device_info_plugin.h"
#include "shared/plugins/device_info_text.h"
#include "shell/app_entry.h"
#include "work_dir_test.h"

using namespace platform_test;
using namespace DeviceInfoText;

namespace {

// Both answers are trimmed before they are judged: "  \r\n" counts as empty, so the second one is
// used and comes out as "BIOS123". Two empty answers give an empty text, not an error.
TEST(DeviceInfoText, SerialIsTheFirstNonEmptyAnswer)
{
    const struct {
        const char *first, *second, *expected;
    } cases[] = {
        {"4C4C4544-0042", "BIOS123", "4C4C4544-0042"},
        {"  \r\n", " BIOS123\r\n", "BIOS123"},
        {"", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(escolherSerial(QString::fromLatin1(c.first), QString::fromLatin1(c.second)),
                  QString::fromLatin1(c.expected));
}

// Kilobytes are first cut to whole megabytes, then divided by 1024 and written with as few digits
// as the value needs, but at least one decimal. 8071 * 1024 + 1023 kB gives 8071 MB, and 8071 /
// 1024 is 7.8818359375. An unknown amount is written as "0.0".
TEST(DeviceInfoText, MemoryIsWrittenInShortestGigabytes)
{
    const struct {
        std::optional<quint64> kilobytes;
        const char* text;
    } cases[] = {
        {16384ull * 1024, "16.0"},
        {7936ull * 1024, "7.75"},
        {8071ull * 1024 + 1023, "7.8818359375"},  // the kilobytes beyond a megabyte are dropped
        {8388608ull, "8.0"},
        {std::nullopt, "0.0"},
        {512ull * 1024, "0.5"},
    };
    for (const auto& c : cases) EXPECT_EQ(gigabytesText(megabytesFromKilobytes(c.kilobytes)), QString::fromLatin1(c.text));
}

TEST(DeviceInfoText, DeviceTextJoinsTheValuesWithoutAccents)
{
    EXPECT_EQ(deviceText(QStringLiteral("Dell Inc."), QStringLiteral("0XR1GT"),
                         QStringLiteral("Intel(R) Core(TM) i5-8250U CPU @ 1.60GHz"), 8192),
              QStringLiteral("Dell Inc. 0XR1GT - Intel(R) Core(TM) i5-8250U CPU @ 1.60GHz - 8.0 GB"));
    // A missing value is replaced by its name and "not found", so the text keeps its shape. The
    // memory is given in megabytes: 4096 becomes 4.0 GB.
    EXPECT_EQ(deviceText(QStringLiteral("Fábrica Ação"), valueOrNotFound(std::nullopt, QStringLiteral("BaseBoardProduct")),
                         QStringLiteral("Processador Genérico"), 4096),
              QStringLiteral("Fabrica Acao BaseBoardProduct not found - Processador Generico - 4.0 GB"));
}

TEST(DeviceInfoText, VersionsKeepThreeNumbers)
{
    // Each argument packs two 16-bit numbers, the higher half first. Here the halves are 17, 1 and
    // 9, 0; the last one is dropped, which gives 17.1.9.
    EXPECT_EQ(versionText((17u << 16) | 1u, (9u << 16) | 0u), QStringLiteral("17.1.9"));
    // 65535 is the largest value a half can hold, and it must not spill into the 2 above it.
    EXPECT_EQ(versionText((2u << 16) | 65535u, (3u << 16) | 7u), QStringLiteral("2.65535.3"));
    const struct {
        const char *in, *out;
    } cases[] = {{"1.0.0", "1.0.0"}, {"4.12.3-beta.1+77", "4.12.3"}, {"5", "5.0.0"}, {"5.2", "5.2.0"}, {"", ""}, {"abc", ""}};
    // Suffixes after the third number are cut and missing numbers are filled with 0, so "5"
    // becomes "5.0.0". Text without a leading number gives an empty result, not "0.0.0".
    for (const auto& c : cases) EXPECT_EQ(threePartVersion(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
}

TEST(DeviceInfoText, AccentsAreRemovedFromLettersOnly)
{
    EXPECT_EQ(removerAcentos(QStringLiteral("Ção Ñandú àéîõü Ç 123-_")), QStringLiteral("Cao Nandu aeiou C 123-_"));
    EXPECT_TRUE(removerAcentos(QString()).isEmpty());
}

// A fake root with the files the Linux implementation reads.
class DeviceInfoLinuxTest : public test_support::WorkDirTest {
protected:
    // The parent directories are created first, because opening a file for writing does not create
    // them.
    void put(const QString& relative, const QByteArray& bytes)
    {
        const QString p = pathOf(QStringLiteral("root/") + relative);
        QDir().mkpath(QFileInfo(p).absolutePath());
        writeFile(p, bytes);
    }
    // Uses the same prefix as put, trailing slash included, so the plugin looks where the files
    // were written.
    QString root() const { return pathOf(QStringLiteral("root/")); }
};

#ifndef _WIN32
TEST_F(DeviceInfoLinuxTest, ReadsMachineBoardProcessorAndMemory)
{
    put(QStringLiteral("etc/machine-id"), "0123456789abcdef0123456789abcdef\n");
    put(QStringLiteral("sys/class/dmi/id/board_vendor"), "ASUSTeK COMPUTER INC.\n");
    put(QStringLiteral("sys/class/dmi/id/board_name"), "PRIME H310M-E\n");
    put(QStringLiteral("sys/class/dmi/id/sys_vendor"), "Positivo Tecnologia S.A.\n");
    put(QStringLiteral("proc/cpuinfo"), "processor\t: 0\nmodel name\t: Intel(R) Celeron(R) G4900 CPU @ 3.10GHz\n"
                                        "processor\t: 1\nmodel name\t: Intel(R) Celeron(R) G4900 CPU @ 3.10GHz\n");
    put(QStringLiteral("proc/meminfo"), "MemTotal:        8064020 kB\nMemFree:  100 kB\n");
    DeviceInfoPluginLinux info(root());
    // The serial loses its line break and is put in upper case.
    EXPECT_EQ(info.serial(), QStringLiteral("0123456789ABCDEF0123456789ABCDEF"));
    // The processor is listed once although cpuinfo repeats it per core. 8064020 kB is cut to 7875
    // MB, and 7875 / 1024 gives 7.6904296875.
    EXPECT_EQ(info.device(), QStringLiteral("ASUSTeK COMPUTER INC. PRIME H310M-E - Intel(R) Celeron(R) G4900 CPU @ "
                                            "3.10GHz - 7.6904296875 GB"));
    EXPECT_EQ(info.model(), info.device());
    // Comes from sys_vendor, whereas the device text above starts with board_vendor; the two files
    // differ here so that a mix-up would show.
    EXPECT_EQ(info.manufacturer(), QStringLiteral("Positivo Tecnologia S.A."));
    EXPECT_EQ(info.appVersion(), threePartVersion(app_entry::applicationVersion()));
    EXPECT_FALSE(info.appVersion().isEmpty());
}

TEST_F(DeviceInfoLinuxTest, MissingValuesAreLeftOutAndSerialFallsBack)
{
    // A file holding only a line break counts as missing, so the serial is taken from the second
    // location.
    put(QStringLiteral("etc/machine-id"), "\n");
    put(QStringLiteral("var/lib/dbus/machine-id"), "feedbeef\n");
    put(QStringLiteral("sys/class/dmi/id/board_vendor"), "Vendor");
    DeviceInfoPluginLinux info(root());
    EXPECT_EQ(info.serial(), QStringLiteral("FEEDBEEF"));
    // Board name, processor and memory are absent, and their separators go with them: no trailing
    // space or dash is left.
    EXPECT_EQ(info.device(), QStringLiteral("Vendor"));
    // Written after the plugin was created and queried. The next call already includes the memory,
    // so device() must not cache its first answer.
    put(QStringLiteral("proc/meminfo"), "MemTotal:        8388608 kB\n");
    EXPECT_EQ(info.device(), QStringLiteral("Vendor - 8.0 GB"));
    EXPECT_EQ(DeviceInfoPluginLinux(pathOf(QStringLiteral("nada/"))).device(), QString());
    EXPECT_EQ(info.manufacturer(), QString());
    EXPECT_EQ(DeviceInfoPluginLinux(pathOf(QStringLiteral("nada/"))).serial(), QString());
}
#endif

// Device and model return the same field, just as the two are equal in the Linux plugin.
class FakeDeviceInfo : public DeviceInfoPluginBase {
public:
    QString serialText = QStringLiteral("MAQ-1"), deviceTextValue = QStringLiteral("Placa X - CPU - 8.0 GB"),
            manufacturerText = QStringLiteral("Fabricação Própria"), version = QStringLiteral("3.2.1"),
            os = QStringLiteral("Qt 6"), osVersion = QStringLiteral("Debian 12");
    QString serial() override { return serialText; }
    QString device() override { return deviceTextValue; }
    QString model() override { return deviceTextValue; }
    QString manufacturer() override { return manufacturerText; }
    QString appVersion() override { return version; }
    QString operationalSystem() override { return os; }
    QString operationalSystemVersion() override { return osVersion; }
};

TEST(DeviceInfoLoader, MapHasItsKeysInOrderWithAnIntegerRegime)
{
    FakeEmpresa empresa;
    empresa.empresa = EmpresaResumo{QStringLiteral("Padaria"), QStringLiteral("11222333000181"), {}};
    FakeDeviceInfo info;
    DeviceInfoLoader loader(empresa, [] { return std::optional<QString>(QStringLiteral("serial-app")); }, info);
    const nlohmann::ordered_json map = loader.fetch();
    const nlohmann::ordered_json expected = nlohmann::ordered_json::parse(R"({
        "operationalSystem": "Qt 6", "operationalSystemVersion": "Debian 12",
        "accessFrom": "Placa X - CPU - 8.0 GB", "appVersion": "3.2.1", "cnpj": "11222333000181",
        "regimeTributario": 0, "manufacturer": "Fabricacao Propria", "model": "Placa X - CPU - 8.0 GB",
        "serial": "serial-app", "serialDispositivo": "MAQ-1"})");
    // Comparing the dumped text makes the order of the keys count as well as their values, since
    // ordered_json keeps the order of insertion. A floating-point regime would also differ, being
    // written as 0.0.
    EXPECT_EQ(map.dump(), expected.dump());
    EXPECT_TRUE(map["regimeTributario"].is_number_integer());
}

TEST(DeviceInfoLoader, MissingValuesBecomeDefaults)
{
    FakeEmpresa semEmpresa;
    FakeDeviceInfo info;
    info.serialText.clear();
    info.version.clear();
    info.manufacturerText.clear();
    info.os.clear();
    DeviceInfoLoader loader(semEmpresa, [] { return std::optional<QString>(QStringLiteral("s")); }, info);
    const nlohmann::ordered_json map = loader.fetch();
    // Without a company the CNPJ stays an empty text, unlike the machine's values below, which
    // become "Unidentified".
    EXPECT_EQ(map["cnpj"], "");
    for (const char* key : {"serialDispositivo", "appVersion", "manufacturer", "operationalSystem"})
        EXPECT_EQ(map[key], "Unidentified") << key;

    // Before a fetch everything is a default.
    DeviceInfoLoader fresh(semEmpresa, {}, info);
    EXPECT_EQ(fresh.toMap()["serial"], "Unidentified");
    // The map has its ten keys even before a fetch, so a reader needs no check for missing ones.
    EXPECT_EQ(fresh.toMap().size(), 10u);
}

TEST(DeviceInfoLoader, WithoutTheInstallationSerialFetchFails)
{
    FakeEmpresa empresa;
    FakeDeviceInfo info;
    // No serial and an empty serial must fail alike. The lambdas have different closure types, so
    // each is wrapped explicitly to give the list one element type.
    for (DeviceInfoLoader::SerialAplicativoSource source :
         {DeviceInfoLoader::SerialAplicativoSource([] { return std::optional<QString>(); }),
          DeviceInfoLoader::SerialAplicativoSource([] { return std::optional<QString>(QString()); })}) {
        DeviceInfoLoader loader(empresa, source, info);
        try {
            loader.fetch();
            ADD_FAILURE() << "expected a failure";
        } catch (const AppException& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Serial do dispositivo não gerado"));
        }
    }
}

TEST(DeviceInfoLoader, HeadersCannotBeSplitByAValue)
{
    FakeEmpresa empresa;
    FakeDeviceInfo info;
    // A line break inside a header value would end that header and turn the rest into another one.
    info.deviceTextValue = QStringLiteral("Placa\r\nX-Injetado: 1");
    DeviceInfoLoader loader(empresa, [] { return std::optional<QString>(QStringLiteral("s")); }, info);
    const auto headers = DeviceInfoLoader::toHeaders(loader.fetch());
    ASSERT_EQ(headers.size(), 10u);
    // Only the CR and LF are removed, so the texts around them join into "PlacaX-Injetado: 1". The
    // headers keep the order of the map, which puts accessFrom at index 2 and the regime at index
    // 5.
    EXPECT_EQ(headers[2], std::make_pair(QByteArray("accessFrom"), QByteArray("PlacaX-Injetado: 1")));
    EXPECT_EQ(headers[5], std::make_pair(QByteArray("regimeTributario"), QByteArray("0")));
    for (const auto& [name, value] : headers) EXPECT_FALSE(value.contains('\n') || value.contains('\r'));
}

}  // namespace
