/*
 * Asks for the financial institution, card brand and authorisation number of a payment and writes
 * them to it only on confirmation. The constructor builds the fields and fills them from the
 * payment; confirming checks the required ones, shows a message under each missing one, and
 * otherwise stores the values and closes with a result. The static show function turns that result
 * into the payment itself, or null when the dialog was given up. The fiscal settings decide what
 * is required, and the institution field exists only when there are institutions to choose from.
 */
#include "modules/pdv/pagamento/informar_dados_pos_dialog.h"

#include <algorithm>

#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "modules/administrativo/instituicao_financeira/stores/instituicao_financeira_store.h"
#include "modules/pdv/submodules/venda/stores/venda_forma_pagamento_store.h"
#include "modules/pdv/submodules/venda/submodules/transacao/stores/venda_forma_pagamento_transacao_store.h"
#include "utilvano/extensions/string_extension.h"

std::vector<EnumBandeiraCartao> bandeirasOrdenadas()
{
    std::vector<EnumBandeiraCartao> lista(std::begin(BandeiraCartao::kTodas), std::end(BandeiraCartao::kTodas));
    // Compares without accents or case, the same order as the brand list page; brands with equal
    // keys keep their table order.
    std::stable_sort(lista.begin(), lista.end(), [](EnumBandeiraCartao a, EnumBandeiraCartao b) {
        return removerAcentos(BandeiraCartao::descricao(a)).toLower() < removerAcentos(BandeiraCartao::descricao(b)).toLower();
    });
    return lista;
}

namespace {

DefaultDialog::Options opcoesPos()
{
    DefaultDialog::Options f;
    f.title = QStringLiteral("Informações POS");
    f.showCancelButton = false;
    // Cancelling closes without a value, which show reports as null. The cast in the confirm
    // action is valid because these options are passed only by the InformarDadosPosDialog
    // constructor; they must not be reused for another dialog type.
    f.actions = {DialogAction::text(QStringLiteral("CANCELAR"), [](DefaultDialog& d) { d.dismiss(); }, QStringLiteral("Btn Cancelar")),
                 DialogAction::text(
                     QStringLiteral("CONFIRMAR"), [](DefaultDialog& d) { static_cast<InformarDadosPosDialog&>(d).confirmar(); },
                     QStringLiteral("Btn Confirmar"))};
    return f;
}

QLabel* rotulo(const QString& texto, bool obrigatorio)
{
    return new QLabel(obrigatorio ? QStringLiteral("* ") + texto : texto);
}

QLabel* erro(const QString& nome)
{
    auto* l = new QLabel(QStringLiteral("Campo obrigatório"));
    l->setObjectName(nome);
    l->setStyleSheet(QStringLiteral("color: #D32F2F; font-size: 12px;"));
    // Hidden explicitly, so showing the dialog does not reveal the message; confirmar() turns it
    // on and off.
    l->hide();
    return l;
}

}  // namespace

// The payment must not be null, since its current values are read while the fields are built.
InformarDadosPosDialog::InformarDadosPosDialog(QWidget* context,
                                               std::vector<std::shared_ptr<InstituicaoFinanceiraStore>> instituicoes,
                                               std::optional<DadosPosConfig> config,
                                               std::shared_ptr<VendaFormaPagamentoStore> pagamento)
    : DefaultDialog(context, new QWidget, opcoesPos()), instituicoes_(std::move(instituicoes)), config_(config),
      pagamento_(std::move(pagamento))
{
    setObjectName(QStringLiteral("informar dados pos"));
    setBarrierDismissible(false);
    auto* layout = new QVBoxLayout(content());
    layout->setContentsMargins(0, 0, 0, 0);
    content()->setMinimumWidth(380);

    // With no institutions neither the field nor its message is created, which is why confirmar()
    // tests both pointers.
    if (!instituicoes_.empty()) {
        layout->addWidget(rotulo(QStringLiteral("Instituição financeira"), obrigatorioInstituicao()));
        instituicao_ = new QComboBox;
        instituicao_->setObjectName(QStringLiteral("instituicao"));
        int inicial = -1;
        const auto cnpj = pagamento_->cnpjInstituicaoFinanceira.peek();
        for (size_t i = 0; i < instituicoes_.size(); ++i) {
            const auto& inst = instituicoes_[i];
            instituicao_->addItem(inst->nome.peek().value_or(QString()));
            // The first match wins when a CNPJ is repeated. The test that the payment has a CNPJ
            // matters: two empty optionals compare equal, so an institution without one would
            // otherwise match a payment without one.
            if (inicial < 0 && cnpj && inst->cnpj.peek() == cnpj) inicial = static_cast<int>(i);
        }
        // Reached when the payment has no CNPJ or when none in the list equals it; the first
        // institution marked as default is then preselected.
        if (inicial < 0)
            for (size_t i = 0; i < instituicoes_.size(); ++i)
                if (instituicoes_[i]->padrao.peek()) {
                    inicial = static_cast<int>(i);
                    break;
                }
        // Set even when it is -1, because a combo box selects its first item by itself once items
        // are added. Without this, an institution nobody chose would look chosen and pass the
        // required check.
        instituicao_->setCurrentIndex(inicial);
        layout->addWidget(instituicao_);
        erroInstituicao_ = erro(QStringLiteral("erro instituicao"));
        layout->addWidget(erroInstituicao_);
    }

    layout->addWidget(rotulo(QStringLiteral("Bandeira do cartão"), obrigatorioBandeira()));
    bandeira_ = new QComboBox;
    bandeira_->setObjectName(QStringLiteral("bandeira"));
    bandeira_->setMaxVisibleItems(12);
    int inicialBandeira = -1;
    for (EnumBandeiraCartao b : bandeirasOrdenadas()) {
        // The count before adding is the row the new item will get: with four brands already in,
        // this one lands in row 4.
        if (pagamento_->bandeiraCartao.peek() == b) inicialBandeira = bandeira_->count();
        // The code travels as item data because the row follows the alphabetical order and says
        // nothing about the code.
        bandeira_->addItem(BandeiraCartao::descricao(b), BandeiraCartao::value(b));
    }
    // As with the institution, -1 clears the automatic choice of the first brand.
    bandeira_->setCurrentIndex(inicialBandeira);
    layout->addWidget(bandeira_);
    erroBandeira_ = erro(QStringLiteral("erro bandeira"));
    layout->addWidget(erroBandeira_);

    layout->addWidget(rotulo(QStringLiteral("Número de autorização"), obrigatorioAutorizacao()));
    autorizacao_ = new QLineEdit;
    autorizacao_->setObjectName(QStringLiteral("autorizacao"));
    autorizacao_->setMaxLength(20);
    // Takes digits only; the lower bound of zero lets the field be emptied again.
    autorizacao_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,20}")), autorizacao_));
    if (const auto& t = pagamento_->transacao.peek()) autorizacao_->setText(t->codigoAutorizacao);
    layout->addWidget(autorizacao_);
    erroAutorizacao_ = erro(QStringLiteral("erro autorizacao"));
    layout->addWidget(erroAutorizacao_);
}

// A field is required only when the settings are loaded, the general POS switch is on and its own
// switch is on. With the general switch off, an institution marked as mandatory stays optional;
// the two checks below follow the same rule.
bool InformarDadosPosDialog::obrigatorioInstituicao() const
{
    return config_ && config_->informacoesPosHabilitado && config_->obrigatorioInformarInstituicaoFinanceira;
}
bool InformarDadosPosDialog::obrigatorioBandeira() const
{
    return config_ && config_->informacoesPosHabilitado && config_->obrigatorioInformarBandeiraCartao;
}
bool InformarDadosPosDialog::obrigatorioAutorizacao() const
{
    return config_ && config_->informacoesPosHabilitado && config_->obrigatorioInformarNumeroAutorizacao;
}

// Returns true only when the values were stored and the dialog closed. Every field is checked
// before the early return, so all missing ones show their message at once, and a message from an
// earlier try disappears when its field has been filled.
bool InformarDadosPosDialog::confirmar()
{
    // A confirmation that arrives after closing must not write to the payment again.
    if (isClosed()) return false;
    // -1 stands both for no institution field and for a field with nothing chosen.
    const int iInst = instituicao_ ? instituicao_->currentIndex() : -1;
    const int iBand = bandeira_->currentIndex();
    const QString codigo = autorizacao_->text().trimmed();
    bool valido = true;
    // The institution can hold back the confirmation only if its field exists; an empty
    // institution list lets it pass even when the settings require one.
    if (erroInstituicao_) {
        const bool falta = obrigatorioInstituicao() && iInst < 0;
        erroInstituicao_->setVisible(falta);
        valido &= !falta;
    }
    const bool faltaBandeira = obrigatorioBandeira() && iBand < 0;
    erroBandeira_->setVisible(faltaBandeira);
    const bool faltaCodigo = obrigatorioAutorizacao() && codigo.isEmpty();
    erroAutorizacao_->setVisible(faltaCodigo);
    valido = valido && !faltaBandeira && !faltaCodigo;
    if (!valido) return false;

    action([&] {
        // Without the field the payment keeps the institution it already had. With the field left
        // unselected, name and CNPJ are both cleared, so the two do not drift apart.
        if (instituicao_) {
            const auto inst = iInst >= 0 ? instituicoes_[static_cast<size_t>(iInst)] : nullptr;
            pagamento_->setNomeInstituicaoFinanceira(inst ? inst->nome.peek() : std::nullopt);
            pagamento_->setCnpjInstituicaoFinanceira(inst ? inst->cnpj.peek() : std::nullopt);
        }
        // Turns the stored code back into a brand; no selection clears the brand on the payment.
        pagamento_->setBandeiraCartao(iBand >= 0 ? EnumBandeiraCartaoHelper::getByValue(bandeira_->itemData(iBand).toInt())
                                                 : std::nullopt);
        // An empty number removes the payment's transaction. Otherwise a new one, built from the
        // typed number, the payment's id and the current time, takes the place of the previous
        // one.
        if (codigo.isEmpty())
            pagamento_->transacao = nullptr;
        else
            pagamento_->transacao = VendaFormaPagamentoTransacaoStoreFactory::codigoAutorizacaoDigitado(
                codigo, pagamento_->base->id.value_or(QString()), QDateTime::currentDateTime());
    });
    // The value matters only by not being null: show uses it to tell a confirmation from a
    // dismissal.
    closeWith(true);
    return true;
}

QCoro::Task<std::shared_ptr<VendaFormaPagamentoStore>> InformarDadosPosDialog::show(
    QWidget* context, std::vector<std::shared_ptr<InstituicaoFinanceiraStore>> instituicoes,
    std::optional<DadosPosConfig> config, std::shared_ptr<VendaFormaPagamentoStore> pagamento)
{
    // The payment is passed as a copy of the shared pointer, not moved, because it is needed again
    // for the return value. Dialog and caller work on the same object, so the caller's payment
    // already holds the new values.
    auto* d = new InformarDadosPosDialog(context, std::move(instituicoes), config, pagamento);
    const QVariant r = co_await d->showAndWait();
    co_return r.isNull() ? nullptr : pagamento;
}
