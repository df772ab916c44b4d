/*
 * Checks the conversions between a sale's payment records and the structures used for card
 * terminals. One direction builds a payment request from a payment store, another rebuilds a past
 * transaction from its stored record so that it can be cancelled, and the last turns a completed
 * transaction into a new record. Input that cannot be converted is reported through an
 * AppException, whose message the tests read with posFailureOf.
 */
#include "modules/pdv/submodules/venda/utils/pos_utils.h"

#include "modules/pdv/submodules/venda/stores/venda_forma_pagamento_store.h"
#include "shared/exceptions/app_exception.h"

#include <gtest/gtest.h>

#include "qt_printers.h"

using namespace posquin;

namespace {

// Runs fn and returns the message of the AppException it throws, or an empty string when it
// finishes normally. Other exception types are not caught here and fail the test by themselves.
QString posFailureOf(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const AppException& e) {
        return e.message();
    }
    return {};
}

TEST(POSUtils, OnlyCardVoucherAndPixReachATerminal)
{
    // An empty right-hand side marks a payment form that has no terminal equivalent and must be
    // rejected by both conversions.
    const std::pair<EnumFormaPagamento, std::optional<EnumFormaPagamentoPos>> table[] = {
        {EnumFormaPagamento::cartaoCredito, EnumFormaPagamentoPos::cartaoCredito},
        {EnumFormaPagamento::cartaoDebito, EnumFormaPagamentoPos::cartaoDebito},
        {EnumFormaPagamento::valeAlimentacao, EnumFormaPagamentoPos::valeAlimentacao},
        {EnumFormaPagamento::valeRefeicao, EnumFormaPagamentoPos::valeRefeicao},
        {EnumFormaPagamento::pix, EnumFormaPagamentoPos::pix},
        {EnumFormaPagamento::dinheiro, std::nullopt},
        {EnumFormaPagamento::crediario, std::nullopt},
        {EnumFormaPagamento::outros, std::nullopt},
    };
    // The date and the terminal model are filled in because the conversion fails without them.
    // That leaves the payment form as the only possible cause of an error in the loop.
    VendaFormaPagamentoTransacaoDto stored;
    stored.dataHoraTransacao = QDateTime(QDate(2024, 5, 1), QTime(9, 0));
    stored.modeloPos = EnumModeloPOS::stone;
    for (const auto& [formaDaLinha, pos] : table) {
        const auto forma = formaDaLinha;  // a lambda cannot capture a structured binding on every compiler
        // Adds the numeric value of the form to any failure message, since the assertions are
        // shared by all the rows.
        SCOPED_TRACE(static_cast<int>(forma));
        VendaFormaPagamentoStore pagamento;
        pagamento.formaPagamento = forma;
        if (pos) {
            EXPECT_EQ(POSUtils::vendaFormaPagamentoToPagamentoPOS(pagamento).formaPagamento, *pos);
            EXPECT_NO_THROW(POSUtils::vendaFormaPagamentoTransacaoToTransacaoPOS(stored, 1, std::nullopt, std::nullopt, forma));
        } else {
            EXPECT_EQ(posFailureOf([&] { POSUtils::vendaFormaPagamentoToPagamentoPOS(pagamento); }),
                      QStringLiteral("Forma de pagamento inválida."));
            // The stored transaction must be refused with the same text as the request, so a form
            // such as dinheiro cannot get through on the cancellation path either.
            EXPECT_EQ(posFailureOf([&] {
                          POSUtils::vendaFormaPagamentoTransacaoToTransacaoPOS(stored, 1, std::nullopt, std::nullopt, forma);
                      }),
                      QStringLiteral("Forma de pagamento inválida."));
        }
    }
}

TEST(POSUtils, PaymentRequestIsDatedByTheCreationTimeOrNow)
{
    VendaFormaPagamentoStore pagamento;
    pagamento.formaPagamento = EnumFormaPagamento::pix;
    pagamento.valor = 37.9;
    // The payment has no creation time yet, so the request takes the current time. Reading the
    // clock before and after the call brackets that value without relying on an exact match.
    const QDateTime before = QDateTime::currentDateTime();
    const PagamentoPOS novo = POSUtils::vendaFormaPagamentoToPagamentoPOS(pagamento);
    EXPECT_GE(novo.dataHora, before);
    EXPECT_LE(novo.dataHora, QDateTime::currentDateTime());
    EXPECT_EQ(novo.valor, 37.9);

    const QDateTime criado(QDate(2024, 1, 2), QTime(3, 4, 5));
    // Once a creation time exists it is used unchanged, even when it lies far in the past.
    pagamento.base->dataHoraCriado = criado;
    EXPECT_EQ(POSUtils::vendaFormaPagamentoToPagamentoPOS(pagamento).dataHora, criado);
}

TEST(POSUtils, StoredTransactionForCancellation)
{
    VendaFormaPagamentoTransacaoDto stored;
    stored.idTransacao = QStringLiteral("t1");
    stored.codigoAutorizacao = QStringLiteral("AUT");
    stored.nsuTransacao = QStringLiteral("NSU");
    stored.tipoParcelamento = EnumTipoParcelamentoPos::parceladoEmissor;
    stored.parcela = 3;
    stored.idVendaFormaPagamento = QStringLiteral("pg1");
    stored.serialDispositivo = QStringLiteral("SER");
    stored.idConfigPagamentoIntegradoPos = QStringLiteral("app");

    // Neither the date nor the terminal model is set yet, so the conversion must fail. Only the
    // presence of a message is checked, not its wording.
    EXPECT_FALSE(posFailureOf([&] {
                     POSUtils::vendaFormaPagamentoTransacaoToTransacaoPOS(stored, 1, std::nullopt, std::nullopt,
                                                                          EnumFormaPagamento::pix);
                 }).isEmpty());
    stored.dataHoraTransacao = QDateTime(QDate(2024, 5, 1), QTime(9, 0));
    // The date alone is not enough: the model is still missing and the conversion fails again. It
    // succeeds below only after both have been set.
    EXPECT_FALSE(posFailureOf([&] {
                     POSUtils::vendaFormaPagamentoTransacaoToTransacaoPOS(stored, 1, std::nullopt, std::nullopt,
                                                                          EnumFormaPagamento::pix);
                 }).isEmpty());
    stored.modeloPos = EnumModeloPOS::cielo;

    // Card brand and CNPJ are optional arguments. When absent they do not stop the conversion: the
    // brand becomes outros and the CNPJ an empty string.
    const TransacaoPOS semCnpj = POSUtils::vendaFormaPagamentoTransacaoToTransacaoPOS(
        stored, 120.5, std::nullopt, std::nullopt, EnumFormaPagamento::cartaoCredito);
    EXPECT_EQ(semCnpj.cnpjInstituicaoFinanceira, QStringLiteral(""));
    EXPECT_EQ(semCnpj.bandeiraCartao, EnumBandeiraCartaoPos::outros);
    // The amount comes from the argument, because the caller passes it separately from the stored
    // record.
    EXPECT_EQ(semCnpj.valor, 120.5);
    EXPECT_EQ(semCnpj.modeloPos, EnumModeloPOS::cielo);
    // The field changes name on the way: parcela in the record is parcelas in the transaction, and
    // 3 must survive the move.
    EXPECT_EQ(semCnpj.parcelas, 3);
    EXPECT_EQ(semCnpj.tipoParcelamento, EnumTipoParcelamentoPos::parceladoEmissor);
    EXPECT_EQ(semCnpj.idVendaFormaPagamento, QStringLiteral("pg1"));
    EXPECT_EQ(semCnpj.dataHoraTransacao, *stored.dataHoraTransacao);

    // With both optional arguments given, the brand is translated to the terminal's own enum and
    // the CNPJ is passed through as it is.
    const TransacaoPOS elo = POSUtils::vendaFormaPagamentoTransacaoToTransacaoPOS(
        stored, 1, EnumBandeiraCartao::elo, QStringLiteral("12345678000195"), EnumFormaPagamento::cartaoDebito);
    EXPECT_EQ(elo.bandeiraCartao, EnumBandeiraCartaoPos::elo);
    EXPECT_EQ(elo.cnpjInstituicaoFinanceira, QStringLiteral("12345678000195"));
    EXPECT_EQ(POSUtils::bandeiraPos(EnumBandeiraCartao::ticket), EnumBandeiraCartaoPos::ticket);
    EXPECT_EQ(POSUtils::bandeiraPos(EnumBandeiraCartao::outros), EnumBandeiraCartaoPos::outros);
    // A number cast into the enum still yields outros instead of an error, so an unexpected brand
    // does not block a cancellation.
    EXPECT_EQ(POSUtils::bandeiraPos(static_cast<EnumBandeiraCartao>(50)), EnumBandeiraCartaoPos::outros);
}

TEST(POSUtils, CompletedTransactionBecomesANewRecord)
{
    TransacaoPOS t;
    t.idTransacao = QStringLiteral("t9");
    t.dataHoraTransacao = QDateTime(QDate(2024, 6, 1), QTime(12, 0));
    t.codigoAutorizacao = QStringLiteral("A1");
    t.codigoTransacao = QStringLiteral("C1");
    t.nsuTransacao = QStringLiteral("N1");
    t.tipoParcelamento = EnumTipoParcelamentoPos::aVista;
    t.parcelas = 1;
    t.modeloPos = EnumModeloPOS::pagSeguro;
    t.idVendaFormaPagamento = QStringLiteral("pg");
    t.serialDispositivo = QStringLiteral("S1");
    t.cnpjInstituicaoFinanceira = QStringLiteral("x");

    // The same transaction is converted twice to show that the record id is generated on each call
    // and not derived from the transaction. Both ids are optional, so they are checked for
    // presence before being compared.
    const auto a = POSUtils::transacaoPosToVendaFormaPagamentoTransacaoDto(t);
    const auto b = POSUtils::transacaoPosToVendaFormaPagamentoTransacaoDto(t);
    ASSERT_TRUE(a.base.id && b.base.id);
    EXPECT_NE(a.base.id, b.base.id);
    // The result must count as new, with neither a deletion nor a change time.
    EXPECT_TRUE(a.base.isNew());
    EXPECT_FALSE(a.base.dataHoraDeletado || a.base.dataHoraUltimaAlteracao);
    EXPECT_EQ(a.idTransacao, t.idTransacao);
    EXPECT_EQ(a.codigoAutorizacao, t.codigoAutorizacao);
    EXPECT_EQ(a.codigoTransacao, t.codigoTransacao);
    EXPECT_EQ(a.nsuTransacao, t.nsuTransacao);
    EXPECT_EQ(a.dataHoraTransacao, t.dataHoraTransacao);
    EXPECT_EQ(a.modeloPos, t.modeloPos);
    EXPECT_EQ(a.tipoParcelamento, t.tipoParcelamento);
    EXPECT_EQ(a.parcela, 1);
    EXPECT_EQ(a.idVendaFormaPagamento, t.idVendaFormaPagamento);
    EXPECT_EQ(a.serialDispositivo, t.serialDispositivo);
    // The conversion leaves these two fields unset.
    EXPECT_FALSE(a.idConfigPagamentoIntegradoPos || a.serialPagamentoIntegradoAplicativo);
}

}  // namespace
