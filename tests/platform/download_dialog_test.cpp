/*
 * Covers sharing a download link by WhatsApp, from the text rules to the dialog and its QR code.
 * The free functions validate and mask the phone, compose the message and build the send address.
 * The dialog combines them: it masks while typing, validates on the first send and then on each
 * change, and hands the address to a URL opener. Fakes replace the company source and the opener,
 * and a callback collects the error texts, so nothing leaves the test.
 */
#include <QDir>
#include <QApplication>
#include <QClipboard>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include "platform_fakes.h"
#include "shared/aws/whatsapp_message.h"
#include "shared/components/dialogs/aws_download_dialog.h"
#include "shared/exceptions/app_exception.h"

using namespace platform_test;
using namespace WhatsappMessage;

namespace {

// The name holds non-ASCII letters, so comparisons with this constant also show that the link is
// passed on without being re-encoded.
const QString kLink = QStringLiteral("https://quelvo-teste.s3.sa-east-1.amazonaws.com/77/Negociação_12.uuid.pdf");

EmpresaResumo empresa(const char* cpfCnpj, const QString& endereco = {})
{
    return {QStringLiteral("Padaria Pão & Cia"), QString::fromLatin1(cpfCnpj), endereco};
}

// The digits are counted without the punctuation: "(11) 9876" has six and "98765432" has eight,
// both too few, while ten and eleven pass. Blank text is reported as a missing field, not as an
// invalid phone.
TEST(WhatsappMessage, PhoneValidation)
{
    const struct {
        const char* text;
        const char* error;  // nullptr: valid
    } cases[] = {
        {"", "Campo obrigatório"},          {"   ", "Campo obrigatório"},
        {"(11) 9876", "Telefone inválido"}, {"98765432", "Telefone inválido"},
        {"(11) 98765432", nullptr},         {"(11) 987654321", nullptr},
        {"abc", nullptr},
    };
    for (const auto& c : cases) {
        const auto error = validarTelefone(QString::fromUtf8(c.text));
        if (c.error)
            EXPECT_EQ(error, QString::fromUtf8(c.error)) << c.text;
        else
            EXPECT_FALSE(error.has_value()) << c.text;
    }
}

TEST(WhatsappMessage, MessageNamesTheDocumentAndTheCompany)
{
    EXPECT_EQ(montarMensagemWhatsApp(QStringLiteral("Negociação 12"), kLink,
                                     empresa("11222333000181", QStringLiteral("Rua A, 10\nCentro\nSão Paulo - SP"))),
              QStringLiteral("Olá,\n\nSegue o link para download do documento *Negociação 12*:"
                             "\n\n🔗 Baixe o comprovante aqui: ") +
                  kLink +
                  QStringLiteral("\n\nAtenciosamente,\nPadaria Pão & Cia\nCNPJ: 11222333000181"
                                 "\nEndereço: Rua A, 10\nCentro\nSão Paulo - SP"));
    // Eleven digits are labelled CPF, where the fourteen above were labelled CNPJ. An address made
    // only of line breaks counts as blank, so the message ends with the document number.
    const QString cpf = montarMensagemWhatsApp(QStringLiteral("x"), kLink, empresa("12345678909", QStringLiteral("\n\n")));
    EXPECT_TRUE(cpf.endsWith(QStringLiteral("\nCPF: 12345678909"))) << "blank address is left out";
    try {
        montarMensagemWhatsApp(QStringLiteral("x"), kLink, std::nullopt);
        FAIL();
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Dados da empresa não carregados."));
    }
}

TEST(WhatsappMessage, AddressCarriesTheWholeMessageAsOneValue)
{
    // Unescaped, the & and = would start further parameters, the # would start a fragment and the
    // + could be read as a space.
    const QString message = QStringLiteral("Olá & até #1 + 2\nhttps://x/a?b=1&c=2 🔗");
    const QUrl url = enderecoEnvio(QStringLiteral(" (11) 98765-4321 "), message);
    ASSERT_TRUE(url.isValid());
    EXPECT_EQ(url.host(), QStringLiteral("api.whatsapp.com"));
    EXPECT_EQ(url.path(), QStringLiteral("/send"));
    const QString encoded = QString::fromLatin1(url.toEncoded());
    // The phone is reduced to its digits and gets the country code 55 in front: " (11) 98765-4321
    // " becomes 5511987654321.
    EXPECT_TRUE(encoded.contains(QStringLiteral("?phone=5511987654321&text=Ol%C3%A1%20%26%20at%C3%A9%20%231%20%2B%202%0A")))
        << encoded.toStdString();
    EXPECT_FALSE(url.hasFragment());
    const QUrlQuery query(url);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded), message);
    // Exactly two items prove that the & characters inside the message did not split it.
    EXPECT_EQ(query.queryItems().size(), 2);
}

// The mask is rebuilt from the digits alone, so it can be applied to text that is already masked.
// The closing parenthesis appears with the third digit, and digits after the eleventh are dropped:
// thirteen go in for the last case, eleven stay.
TEST(WhatsappMessage, PhoneMask)
{
    const struct {
        const char *in, *out;
    } cases[] = {{"", ""}, {"1", "(1"}, {"11", "(11"}, {"119", "(11) 9"}, {"11987654321", "(11) 987654321"},
                 {"(11) 98765-4321 99", "(11) 987654321"}};
    for (const auto& c : cases) EXPECT_EQ(mascaraTelefone(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
}

class DownloadDialogTest : public ::testing::Test {
protected:
    // The callback captures the fixture, which outlives the dialogs because each is a local of its
    // test body. The fakes may be changed after a dialog is built, and its next send uses the new
    // values.
    AwsDownloadDialog::Deps deps()
    {
        return {empresaSource, urls, QColor(0x56, 0x45, 0xAC), [this](const QString& e) { errors << e; }};
    }
    FakeEmpresa empresaSource;
    FakeUrlOpener urls;
    QStringList errors;
};

TEST_F(DownloadDialogTest, ShowsTheLinkAndCopiesIt)
{
    empresaSource.empresa = empresa("11222333000181");
    AwsDownloadDialog dialog(kLink, QStringLiteral("Negociação 12"), deps());
    dialog.show();
    QApplication::processEvents();
    dialog.grab().save(QDir::temp().filePath(QStringLiteral("download_dialog.png")));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Link de download"));
    EXPECT_EQ(dialog.width(), 500);
    auto* copiar = dialog.findChild<QToolButton*>(QStringLiteral("copiarLink"));
    ASSERT_NE(copiar, nullptr);
    EXPECT_EQ(copiar->text(), QStringLiteral("Copiar link de download"));
    QTest::mouseClick(copiar, Qt::LeftButton);
    // The clipboard is shared by the whole application, so this check relies on nothing else
    // writing to it after the click.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), kLink);
    EXPECT_TRUE(dialog.copiado());
    EXPECT_EQ(copiar->text(), QStringLiteral("Código copiado!"));
    static_cast<QGraphicsOpacityEffect*>(copiar->graphicsEffect())->setOpacity(1.0);  // end of the fade
    dialog.grab().save(QDir::temp().filePath(QStringLiteral("download_dialog_copied.png")));
    ASSERT_NE(dialog.findChild<QLabel*>(QStringLiteral("qrCode")), nullptr);
    EXPECT_FALSE(dialog.findChild<QLabel*>(QStringLiteral("qrCode"))->pixmap().isNull());
}

TEST_F(DownloadDialogTest, InvalidPhoneIsShownAndRecheckedOnEveryChange)
{
    empresaSource.empresa = empresa("11222333000181");
    AwsDownloadDialog dialog(kLink, QStringLiteral("Negociação 12"), deps());
    auto* telefone = dialog.findChild<QLineEdit*>(QStringLiteral("telefone"));
    auto* enviar = dialog.findChild<QPushButton*>(QStringLiteral("enviar"));
    ASSERT_TRUE(telefone && enviar);

    QTest::keyClicks(telefone, QStringLiteral("98765432"));
    // The mask works on each key: the first two of the eight digits become the area code, which
    // leaves six for the number.
    EXPECT_EQ(telefone->text(), QStringLiteral("(98) 765432"));
    EXPECT_TRUE(dialog.erroTelefone().isEmpty()) << "no validation before the first send";
    QTest::mouseClick(enviar, Qt::LeftButton);
    EXPECT_EQ(dialog.erroTelefone(), QStringLiteral("Telefone inválido"));
    // A phone that fails validation must stop the send before an address is opened.
    EXPECT_TRUE(urls.opened.isEmpty());
    dialog.show();
    QApplication::processEvents();
    dialog.grab().save(QDir::temp().filePath(QStringLiteral("download_dialog_invalid.png")));

    // Two more digits make ten, which is valid, so the error has to vanish through typing alone,
    // without a second send.
    QTest::keyClicks(telefone, QStringLiteral("10"));
    EXPECT_TRUE(dialog.erroTelefone().isEmpty()) << "validated while typing after the first send";
    QTest::mouseClick(enviar, Qt::LeftButton);
    ASSERT_EQ(urls.opened.size(), 1);
    // 55 followed by the ten digits 9876543210. The comma after the greeting is escaped as well.
    EXPECT_TRUE(urls.opened[0].toEncoded().contains("phone=559876543210&text=Ol%C3%A1%2C"));
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(DownloadDialogTest, FailuresGoToTheErrorDialogAndTheDialogStays)
{
    AwsDownloadDialog dialog(kLink, QStringLiteral("Doc"), deps());
    dialog.show();
    auto* telefone = dialog.findChild<QLineEdit*>(QStringLiteral("telefone"));
    telefone->setText(QStringLiteral("(11) 987654321"));
    // The phone is valid and no company is set yet, so the failure comes from composing the
    // message. It has to arrive through the error callback and not as an exception leaving this
    // call.
    dialog.enviarLinkWhatsApp();
    EXPECT_EQ(errors, QStringList{QStringLiteral("Dados da empresa não carregados.")});

    empresaSource.empresa = empresa("11222333000181");
    // Makes the opener report failure, so this time the company is present and only the last step
    // goes wrong.
    urls.result = false;
    dialog.enviarLinkWhatsApp();
    // The list still holds the earlier error, hence last().
    EXPECT_EQ(errors.last(), QStringLiteral("Não foi possível abrir o Whatsapp"));
    EXPECT_TRUE(dialog.isVisible());
}

TEST(QrCode, EncodesAtTheAskedSizeWithAQuietMargin)
{
    const QImage image = qrCodeImage(kLink, 220, 5);
    EXPECT_EQ(image.size(), QSize(220, 220));
    // Walks the diagonal from the top left corner. The first black pixel is the outer corner of a
    // finder pattern, so its position equals the width of the margin.
    int first = 0;
    while (first < 220 && image.pixelColor(first, first) != QColor(Qt::black)) ++first;
    EXPECT_GE(first, 5) << "quiet margin";
    // An upper bound, so that a tiny code in a large white image does not pass.
    EXPECT_LT(first, 40);
    // The code is centred: the finder patterns sit as far from the right and bottom edges.
    int last = 219;
    while (last > 0 && image.pixelColor(last, first) != QColor(Qt::black)) --last;
    // Scanning that same row from the right meets the top right finder pattern. The margins may
    // differ by one pixel, as an odd remainder cannot be split evenly.
    EXPECT_NEAR(219 - last, first, 1);
    // The code is square, so the column of the right edge is also the row of the bottom edge; this
    // pixel is the outer corner of the bottom left finder pattern.
    EXPECT_EQ(image.pixelColor(first, last), QColor(Qt::black));
}

}  // namespace
